#include "mainwindow.h"

#include "appearance.h"
#include "editorbox.h"
#include "outlinedialogs.h"
#include "outlinewindow.h"
#include "plaintextexport.h"
#include "recoverykeeper.h"
#include "screenplace.h"
#include "settingsfile.h"
#include "systemcolours.h"
#include "twips.h"
#include "versiondialog.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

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
    {u"ファイル", int(frmMain::Command::NewDocument), int(frmMain::Command::StoreDisplaySettings)},
    {u"表示", int(frmMain::Command::ChooseBackColor), int(frmMain::Command::AskFontSize)},
    {u"編集", int(frmMain::Command::ShowOutlineWindow), int(frmMain::Command::ShowCharacterCount)},
    {u"ヘルプ", int(frmMain::Command::VersionDialog), int(frmMain::Command::VersionDialog)},
};

constexpr int kToolbarBottom = 420;  // twips
constexpr int kEditorTop = 480;
constexpr int kImageTop = 60;
constexpr int kImageSize = 315;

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

frmMain::frmMain(Prompts& prompts, const QString& settingsFolder, QWidget* parent)
    : QMainWindow(parent),
      txtMain(new EditorBox),
      mokuji(new frmMokuji(prompts)),
      CD(prompts),
      CommonDialog1(prompts),
      CommonDialog2(prompts),
      session(*mokuji, *txtMain, prompts, CD),
      edits(*mokuji, *txtMain, prompts, session),
      prompts_(prompts),
      backColor_(kSystemWindowBackground),
      textColor_(kSystemWindowText),
      settingsFolder_(settingsFolder) {
  // The icons are compiled into the static outline library, where the linker
  // keeps them only if registered; registering twice is harmless.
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

  // Inner area at design: 5235 × 3405 twips at 1005, 1905. The window system
  // the layout was drawn for puts the menu bar outside a window's inner area;
  // Qt puts it inside, so the window reaches up by the menu bar's height.
  const QRect design = twipsRect(1005, 1905, 5235, 3405);
  setGeometry(design.adjusted(0, -menuBar()->heightForWidth(design.width()), 0, 0));

  ReadSettings();

  // The outline window drives the section switch.
  recovery = new RecoveryKeeper(*txtMain, session, *mokuji, prompts, this);
  // A word still being composed belongs to the section it was typed in: it
  // is committed before the editor's text is saved or taken away.
  mokuji->onSwitch = [this] {
    txtMain->commitComposition();
    session.SwitchSection();
    recovery->settle();
  };
  // A right click opens the edit dialog; a click while a move is pending, the move dialog.
  mokuji->onEditRequest = [this] {
    txtMain->commitComposition();
    openEditDialog(edits, mokuji);
    recovery->settle();
  };
  mokuji->onMoveTarget = [this] {
    txtMain->commitComposition();
    openMoveDialog(edits, mokuji);
    recovery->settle();
  };
  session.checkFront = [this] { mokuji->chkFront->setChecked(true); };
}

frmMain::~frmMain() {
  delete mokuji;
}

QString frmMain::tutorialFolder() const {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/tutorial");
}

void frmMain::buildToolbar(QWidget* area) {
  Line1 = greyLine(area);
  Line2 = greyLine(area);
  Line1->setGeometry(0, 0, twipsToPixels(4020), 1);
  Line2->setGeometry(0, twipsToPixels(kToolbarBottom), twipsToPixels(4020), 1);
  for (const int x : {2160, 3540, 4500, 5040})
    greyLine(area)->setGeometry(twipsToPixels(x), 0, 1, twipsToPixels(kToolbarBottom));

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
  case Command::NewDocument:
    txtMain->commitComposition();
    documentCommand([this] { session.NewDocument(); });
    break;
  case Command::OpenDocument:
    txtMain->commitComposition();
    documentCommand([this] { session.OpenDocument(); });
    break;
  case Command::SaveDocument:
    txtMain->commitComposition();
    documentCommand([this] { session.SaveDocument(); });
    break;
  case Command::ShowOutlineWindow:
    mokuji->show();
    break;
  case Command::ChooseBackColor:
    this->ChooseBackColor();
    break;
  case Command::ChooseTextColor:
    this->ChooseTextColor();
    break;
  case Command::AskFontSize:
    this->AskFontSize();
    break;
  case Command::ShowCharacterCount:
    this->ShowCharacterCount();
    break;
  case Command::StoreDisplaySettings:
    this->StoreDisplaySettings();
    break;
  case Command::ExportPlainText:
    txtMain->commitComposition();
    ::ExportPlainText(prompts_, CommonDialog1, CommonDialog2);
    break;
  case Command::VersionDialog:
    showVersionDialog(this);
    break;
  }
}

bool frmMain::ArrangeMainWindow() {
  // The real frame: Qt learns it only some time after the window shows,
  // with no resize to tell (windowplacement.h).
  const QSize outer = outerRect(this).size();
  const int outerWidth = pixelsToTwips(outer.width());
  // A minimised window is far lower than the editor's margin.
  const int outerHeight = isMinimized() ? 0 : pixelsToTwips(outer.height());
  const QRect editor = txtMain->geometry();
  const Arrangement a = arrange(outerWidth, outerHeight, pixelsToTwips(editor.width()), pixelsToTwips(editor.height()));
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

QPoint frmMain::hoverLabelPlace(int command) const {
  return labelPlaces_[command];
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Ctrl+A counts characters everywhere, also inside the editor, which would
  // otherwise take it for "select all".
  if (watched == txtMain && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_A)) {
      if (type == QEvent::KeyPress) runCommand(Command::ShowCharacterCount);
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
      } else if (auto* release = static_cast<QMouseEvent*>(event); release->button() == Qt::LeftButton) {
        // Like a button: a press that is dragged off the image and let go
        // elsewhere runs nothing.
        if (static_cast<QWidget*>(watched)->rect().contains(release->position().toPoint()))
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
  // Restored places are in place already, by the frame each window has
  // (ReadSettings).
  QMainWindow::showEvent(event);
  ArrangeMainWindow();
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (!exiting_) txtMain->commitComposition();
  if (!exiting_ && !session.ExitProgram()) {
    event->ignore();
    return;
  }
  // Exit ends the program at once: every window closes without questions.
  exiting_ = true;
  recovery->stop();
  event->accept();
  mokuji->closeForExit();
  QCoreApplication::quit();
}

// A colour value as the widgets take it: a system colour from the palette
// the desktop gives a widget of this kind (not the one set here before), an
// RGB value with red in the low byte.
static QColor colourOf(qint32 value, const QWidget* widget) {
  if (const std::optional<SystemColour> system = systemColour(value))
    return QApplication::palette(widget).color(system->group, system->role);
  const auto v = static_cast<quint32>(value);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

void frmMain::applyColours() {
  for (QWidget* w : {static_cast<QWidget*>(txtMain), static_cast<QWidget*>(mokuji->lstMokuji)}) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colourOf(backColor_, w));
    p.setColor(QPalette::Text, colourOf(textColor_, w));
    w->setPalette(p);
  }
}

void frmMain::chooseColour(qint32& colour) {
  // A cancelled dialog changes no colour.
  if (!CD.ShowColor()) return;
  colour = static_cast<qint32>(CD.Color);
  applyColours();
}

void frmMain::ChooseBackColor() {
  chooseColour(backColor_);
}

void frmMain::ChooseTextColor() {
  chooseColour(textColor_);
}

void frmMain::AskFontSize() {
  const std::optional<QString> answer =
      prompts_.input(QStringLiteral("フォントサイズを入力して下さい"), QString(), QString());
  const std::optional<int> size = FontSizeFromAnswer(answer.value_or(QString()));
  // A size the text box cannot take (0 or less) leaves the size as it was.
  if (!size || *size <= 0) return;
  QFont font = txtMain->font();
  font.setPointSize(*size);
  txtMain->setFont(font);
}

void frmMain::ShowCharacterCount() {
  prompts_.informTitled(QString::number(CharacterCount(txtMain->text())), QStringLiteral("文字カウント"));
}

QString frmMain::settingsPath() const {
  return SettingsFilePath(settingsFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : settingsFolder_);
}

void frmMain::StoreDisplaySettings() {
  DisplaySettings s;
  s.backColor = backColor_;
  s.textColor = textColor_;
  s.fontSize = static_cast<float>(txtMain->font().pointSizeF());
  // Outer places by the frame the window manager really gave (windowplacement.h).
  const QRect m = outerRect(mokuji);
  s.mokujiLeft = pixelsToTwips(m.x());
  s.mokujiTop = pixelsToTwips(m.y());
  s.mokujiWidth = pixelsToTwips(m.width());
  s.mokujiHeight = pixelsToTwips(m.height());
  const QRect w = outerRect(this);
  s.mainLeft = pixelsToTwips(w.x());
  s.mainTop = pixelsToTwips(w.y());
  s.mainWidth = pixelsToTwips(w.width());
  s.mainHeight = pixelsToTwips(w.height());
  const QString path = settingsPath();
  const FileStatus stored = StoreSettingsFile(path, s);
  if (!stored.ok()) {
    prompts_.inform(QStringLiteral("表示の設定を登録できませんでした。\n%1").arg(stored.message()));
    return;
  }
  prompts_.inform(QStringLiteral("システムに登録しました\n（%1）").arg(QDir::toNativeSeparators(path)));
}

void frmMain::ReadSettings() {
  // Values apply in the file's order up to the first one that is missing,
  // broken or beyond what the screens present can show (settingsfile.h).
  QRect desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
  DisplaySettings s;
  int lines = 0;
  ReadSettingsFile(settingsPath(), s, lines,
                   {double(pixelsToTwips(desktop.width())), double(pixelsToTwips(desktop.height()))});
  if (lines >= 1) backColor_ = s.backColor;
  if (lines >= 2) textColor_ = s.textColor;
  if (lines >= 1) applyColours();
  if (lines >= 3) {
    QFont font = txtMain->font();
    font.setPointSizeF(s.fontSize);
    txtMain->setFont(font);
  }
  auto px = [](float twips) { return twipsToPixels(twips); };
  // Outer places, applied by the frame each window has or will have, and
  // kept as they were saved unless a window would be out of sight.
  QRect mokujiPlace = outerRect(mokuji), mainPlace = outerRect(this);
  if (lines >= 4) mokujiPlace.moveLeft(px(s.mokujiLeft));
  if (lines >= 5) mokujiPlace.moveTop(px(s.mokujiTop));
  if (lines >= 6) mokujiPlace.setWidth(px(s.mokujiWidth));
  if (lines >= 7) mokujiPlace.setHeight(px(s.mokujiHeight));
  if (lines >= 8) mainPlace.moveLeft(px(s.mainLeft));
  if (lines >= 9) mainPlace.moveTop(px(s.mainTop));
  if (lines >= 10) mainPlace.setWidth(px(s.mainWidth));
  if (lines >= 11) mainPlace.setHeight(px(s.mainHeight));
  if (lines >= 4) setOuterRect(mokuji, keptOnScreen(mokujiPlace));
  if (lines >= 8) setOuterRect(this, keptOnScreen(mainPlace));
}

void frmMain::documentCommand(const std::function<void()>& command) {
  const QString previousPath = CD.FileName;
  const bool previousHeld = session.lock().held();
  command();
  recovery->documentCommandDone(previousPath, previousHeld);
}
