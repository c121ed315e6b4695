#include "mainwindow.h"

#include "editorbox.h"
#include "outlinedialogs.h"
#include "outlinewindow.h"
#include "screenplace.h"
#include "twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>

namespace {

struct CommandRow {
  const char16_t* menuCaption;
  QKeyCombination shortcut;  // Key_unknown: none
  const char* icon;
  int imageLeft;  // twips
  const char16_t* labelCaption;
  int labelLeft;  // twips
};

constexpr QKeyCombination kNoShortcut = QKeyCombination(Qt::Key_unknown);

// One row per command, in toolbar order; the menus take them in the same order.
const CommandRow kCommands[frmMain::CommandCount] = {
    {u"新規作成(&N)", Qt::CTRL | Qt::Key_N, ":/icons/new.svg", 60, u"新規作成", 0},
    {u"開く(&O)", Qt::CTRL | Qt::Key_O, ":/icons/open.svg", 480, u"開く", 500},
    {u"保存(&S)", Qt::CTRL | Qt::Key_S, ":/icons/save.svg", 900, u"保存", 900},
    {u"テキスト出力", kNoShortcut, ":/icons/export-text.svg", 1320, u"テキスト出力", 1100},
    {u"システムに登録", kNoShortcut, ":/icons/register.svg", 1740, u"登録", 1750},
    {u"背景色", kNoShortcut, ":/icons/back-color.svg", 2280, u"背景色", 2200},
    {u"文字色", kNoShortcut, ":/icons/text-color.svg", 2700, u"文字色", 2600},
    {u"文字の大きさ", kNoShortcut, ":/icons/font-size.svg", 3120, u"文字の大きさ", 2900},
    {u"目次の表示(&L)", Qt::CTRL | Qt::Key_L, ":/icons/outline.svg", 3660, u"目次", 3650},
    {u"文字カウント(&A)", Qt::CTRL | Qt::Key_A, ":/icons/char-count.svg", 4080, u"文字カウント", 3800},
    {u"ﾊﾞｰｼﾞｮﾝ情報", kNoShortcut, ":/icons/version.svg", 4620, u"バージョン", 4500},
};

struct MenuRow {
  const char16_t* caption;
  int first, last;  // commands, inclusive
};
const MenuRow kMenus[] = {
    {u"ファイル", frmMain::NewDocument, frmMain::StoreDisplaySettings},
    {u"表示", frmMain::ChooseBackColor, frmMain::AskFontSize},
    {u"編集", frmMain::ShowOutlineWindow, frmMain::ShowCharacterCount},
    {u"ヘルプ", frmMain::VersionDialog, frmMain::VersionDialog},
};

constexpr int kToolbarBottom = 420;  // twips
constexpr int kEditorTop = 480;
constexpr int kImageTop = 60;
constexpr int kImageSize = 315;

QRect twipsRect(int left, int top, int width, int height) {
  return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QFrame* greyLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::NoFrame);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  line->setPalette(p);
  return line;
}

}  // namespace

frmMain::Arrangement frmMain::arrange(int outerWidth, int outerHeight, int editorWidth, int editorHeight) {
  const int width = outerWidth - 150;
  if (width < 0) return {editorWidth, editorHeight, false};
  const int height = outerHeight - 1200;
  if (height < 0) return {width, editorHeight, false};
  return {width, height, true};
}

frmMain::frmMain(Prompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      txtMain(new EditorBox),
      mokuji(new frmMokuji(prompts)),
      CD(prompts),
      CommonDialog1(prompts),
      CommonDialog2(prompts),
      session(*mokuji, *txtMain, prompts, CD),
      edits(*mokuji, *txtMain, prompts, session),
      prompts_(prompts) {
  // The icons are compiled into this library; a static library must register them.
  Q_INIT_RESOURCE(icons);
  setWindowTitle(kProgramTitle);
  setWindowIcon(QIcon(QStringLiteral(":/icons/carnea.svg")));

  area_ = new QWidget(this);
  area_->setMouseTracking(true);
  area_->installEventFilter(this);
  setCentralWidget(area_);
  txtMain->setParent(area_);
  txtMain->setGeometry(twipsRect(0, kEditorTop, 1035, 735));
  txtMain->installEventFilter(this);
  txtMain->viewport()->setMouseTracking(true);
  txtMain->viewport()->installEventFilter(this);
  txtMain->setFocus();

  buildToolbar(area_);
  buildMenus();

  // Inner area at design: 5235 × 3405 twips at 1005, 1905.
  setGeometry(twipsRect(1005, 1905, 5235, 3405));

  // The outline window drives the section switch.
  mokuji->onSwitch = [this] { session.SwitchSection(); };
  // A right click opens the edit dialog; a click while a move is pending, the move dialog.
  mokuji->onEditRequest = [this] { openEditDialog(edits, mokuji); };
  mokuji->onMoveTarget = [this] { openMoveDialog(edits, mokuji); };
  session.checkFront = [this] { mokuji->chkFront->setChecked(true); };
}

frmMain::~frmMain() { delete mokuji; }

QString frmMain::tutorialFolder() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/tutorial"); }

void frmMain::buildToolbar(QWidget* area) {
  Line1 = greyLine(area);
  Line2 = greyLine(area);
  Line1->setGeometry(0, 0, twipsToPixels(4020), 1);
  Line2->setGeometry(0, twipsToPixels(kToolbarBottom), twipsToPixels(4020), 1);
  for (const int x : {2160, 3540, 4500, 5040}) greyLine(area)->setGeometry(twipsToPixels(x), 0, 1, twipsToPixels(kToolbarBottom));

  for (int i = 0; i < CommandCount; ++i) {
    const CommandRow& row = kCommands[i];
    auto* image = new QLabel(area);
    const QRect place = twipsRect(row.imageLeft, kImageTop, kImageSize, kImageSize);
    image->setGeometry(place);
    // The 32 × 32 picture is drawn into the smaller image.
    image->setPixmap(QIcon(QString::fromLatin1(row.icon)).pixmap(place.size()));
    image->setMouseTracking(true);
    image->installEventFilter(this);
    images[i] = image;

    auto* label = new QLabel(QString::fromUtf16(row.labelCaption), area);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x00));
    label->setPalette(p);
    label->adjustSize();
    label->setMouseTracking(true);
    label->installEventFilter(this);
    label->hide();
    hoverLabels[i] = label;
  }
}

void frmMain::buildMenus() {
  for (const MenuRow& menuRow : kMenus) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf16(menuRow.caption));
    for (int i = menuRow.first; i <= menuRow.last; ++i) {
      QAction* action = menu->addAction(QString::fromUtf16(kCommands[i].menuCaption));
      if (kCommands[i].shortcut != kNoShortcut) action->setShortcut(QKeySequence(kCommands[i].shortcut));
      // Menu shortcuts work while the menu bar is in the window, even hidden from view.
      action->setShortcutContext(Qt::WindowShortcut);
      connect(action, &QAction::triggered, this, [this, i] { runCommand(static_cast<Command>(i)); });
    }
  }
}

void frmMain::runCommand(Command command) {
  emit commandRouted(command);
  switch (command) {
  case NewDocument:
    session.NewDocument();
    break;
  case OpenDocument:
    session.OpenDocument();
    break;
  case SaveDocument:
    session.SaveDocument();
    break;
  case ShowOutlineWindow:
    mokuji->show();
    break;
  default:
    // The remaining commands arrive with the appearance, settings, export and
    // version features.
    break;
  }
}

bool frmMain::ArrangeMainWindow() {
  const int outerWidth = pixelsToTwips(frameGeometry().width());
  // A minimised window is far lower than the editor's margin.
  const int outerHeight = isMinimized() ? 0 : pixelsToTwips(frameGeometry().height());
  const QRect editor = txtMain->geometry();
  const Arrangement a =
      arrange(outerWidth, outerHeight, pixelsToTwips(editor.width()), pixelsToTwips(editor.height()));
  txtMain->resize(twipsToPixels(a.editorWidth), twipsToPixels(a.editorHeight));
  if (!a.ok) {
    mokuji->showMinimized();
    return false;
  }
  if (mokuji->isMinimized()) mokuji->showNormal();
  Line1->resize(twipsToPixels(outerWidth), 1);
  Line2->resize(twipsToPixels(outerWidth), 1);
  mokuji->ApplyFrontSetting();
  return true;
}

void frmMain::ShowHoverLabel(int command) {
  QLabel* label = hoverLabels[command];
  if (label->isVisible()) return;
  HideHoverLabels();
  labelPlaces_[command] = QPoint(kCommands[command].labelLeft, 0);
  label->move(twipsToPixels(kCommands[command].labelLeft), 0);
  label->show();
  label->raise();
}

void frmMain::HideHoverLabels() {
  for (QLabel* label : hoverLabels) label->hide();
}

int frmMain::visibleHoverLabel() const {
  for (int i = 0; i < CommandCount; ++i)
    if (hoverLabels[i]->isVisible()) return i;
  return -1;
}

QPoint frmMain::hoverLabelPlace(int command) const { return labelPlaces_[command]; }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Ctrl+A counts characters everywhere, also inside the editor, which would
  // otherwise take it for "select all".
  if (watched == txtMain && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_A)) {
      if (type == QEvent::KeyPress) runCommand(ShowCharacterCount);
      event->ignore();
      return true;
    }
    return false;
  }
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return QMainWindow::eventFilter(watched, event);
  for (int i = 0; i < CommandCount; ++i) {
    if (watched == images[i] || watched == hoverLabels[i]) {
      if (type == QEvent::MouseMove) {
        if (watched == images[i]) {
          ShowHoverLabel(i);
        } else {
          // A shown label lies over the toolbar; the pointer over it is still
          // over the image beneath, whose label then takes its place.
          const QPoint at = hoverLabels[i]->mapTo(area_, static_cast<QMouseEvent*>(event)->position().toPoint());
          for (int j = 0; j < CommandCount; ++j)
            if (images[j]->geometry().contains(at)) ShowHoverLabel(j);
        }
      } else if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        runCommand(static_cast<Command>(i));
      }
      return true;
    }
  }
  if (type == QEvent::MouseMove && (watched == area_ || watched == txtMain->viewport())) HideHoverLabels();
  return QMainWindow::eventFilter(watched, event);
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ArrangeMainWindow();
}

void frmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) ArrangeMainWindow();
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!placedOnScreen_) {
    // Places are kept as they were saved, unless a window would be out of sight.
    placedOnScreen_ = true;
    keepOnScreen(this);
    keepOnScreen(mokuji);
  }
  ArrangeMainWindow();
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (!exiting_ && !session.ExitProgram()) {
    event->ignore();
    return;
  }
  // Exit ends the program at once: every window closes without questions.
  exiting_ = true;
  event->accept();
  mokuji->closeForExit();
  QCoreApplication::quit();
}
