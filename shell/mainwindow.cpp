#include "mainwindow.h"

#include "appearance.h"
#include "commandtoolbar.h"
#include "documentsearch.h"
#include "editorbox.h"
#include "findwindow.h"
#include "outlinedialogs.h"
#include "outlinewindow.h"
#include "plaintextexport.h"
#include "recoverykeeper.h"
#include "screenplace.h"
#include "settingsfile.h"
#include "statisticswindow.h"
#include "systemcolours.h"
#include "twips.h"
#include "versiondialog.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

namespace {

constexpr int kEditorTop = 480;  // twips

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
      session(*mokuji, *txtMain, prompts, CD),
      edits(*mokuji, *txtMain, prompts, session),
      CommonDialog1(prompts),
      CommonDialog2(prompts),
      prompts_(prompts),
      backColor_(kSystemWindowBackground),
      textColor_(kSystemWindowText),
      settingsFolder_(settingsFolder) {
  setWindowTitle(kProgramTitle);
  setWindowIcon(QIcon(QStringLiteral(":/icons/carnea.svg")));

  auto* area = new QWidget(this);
  setCentralWidget(area);
  txtMain->setParent(area);
  txtMain->setGeometry(twipsRect(0, kEditorTop, 1035, 735));
  txtMain->installEventFilter(this);
  txtMain->setFocus();

  toolbar_ = new CommandToolbar(area);
  toolbar_->hideLabelsOver(txtMain->viewport());
  connect(toolbar_, &CommandToolbar::commandReleased, this, &frmMain::runCommand);
  buildMenus();
  addMenuCommand(MainMenu::View, QStringLiteral("文書の統計(&T)"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
    showStatisticsWindow();
  })->setObjectName(QStringLiteral("mnuStatistics"));
  addMenuCommand(MainMenu::Edit, QStringLiteral("検索と置換(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    showFindWindow();
  })->setObjectName(QStringLiteral("mnuFind"));
  // F3 and Shift+F3 go on searching from the editor too, once a word is given.
  // They belong to the window's own area: the find window, a tool window of
  // this one, has the same keys, and Qt would otherwise offer a key press to
  // both and give it to neither.
  for (const bool forward : {true, false}) {
    auto* key = new QShortcut(forward ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::SHIFT | Qt::Key_F3), area);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this, forward] {
      if (!find_ || find_->pattern().isEmpty()) return showFindWindow();
      txtMain->commitComposition();
      forward ? find_->findNext() : find_->findPrevious();
    });
  }

  // Inner area at design: 5235 × 3405 twips at 1005, 1905. The window system
  // the layout was drawn for puts the menu bar outside a window's inner area;
  // Qt puts it inside, so the window reaches up by the menu bar's height.
  const QRect design = twipsRect(1005, 1905, 5235, 3405);
  setGeometry(design.adjusted(0, -menuBar()->heightForWidth(design.width()), 0, 0));

  ReadSettings();

  // The outline window drives the section switch.
  recovery = new RecoveryKeeper(*txtMain, session, *mokuji, prompts, this);
  // A word still being composed belongs to the section it was typed in: it
  // is committed before the editor's text is saved or taken away. The
  // recovery copy follows the editor by itself (RecoveryKeeper).
  mokuji->onSwitch = [this] {
    txtMain->commitComposition();
    session.SwitchSection();
  };
  // A right click opens the edit dialog; a click while a move is pending, the move dialog.
  mokuji->onEditRequest = [this] {
    txtMain->commitComposition();
    openEditDialog(edits, mokuji);
  };
  mokuji->onMoveTarget = [this] {
    txtMain->commitComposition();
    openMoveDialog(edits, mokuji);
  };
  // A pending move decides what a selection in the outline window does, and
  // New and Tutorial bring the outline window up in front.
  mokuji->moves = &session.moves;
  session.setOutlineFront(mokuji);
}

frmMain::~frmMain() {
  delete mokuji;
}

void frmMain::buildMenus() {
  for (int m = 0; m < kMainMenuCount; ++m) {
    const MenuRow& entry = menuRow(static_cast<MainMenu>(m));
    QMenu* menu = menuBar()->addMenu(QString::fromUtf16(entry.caption));
    menu->setObjectName(QLatin1String(entry.name));
    menus_[m] = menu;
    for (int i = int(entry.first); i <= int(entry.last); ++i) {
      const CommandRow& row = commandRow(static_cast<Command>(i));
      QAction* action = menu->addAction(QString::fromUtf16(row.menuCaption));
      action->setObjectName(QLatin1String(row.menuItemName));
      if (row.shortcut != kNoShortcut) action->setShortcut(QKeySequence(row.shortcut));
      // Menu shortcuts work while the menu bar is in the window, even hidden from view.
      action->setShortcutContext(Qt::WindowShortcut);
      connect(action, &QAction::triggered, this, [this, i] { runCommand(static_cast<Command>(i)); });
    }
  }
}

QAction* frmMain::addMenuCommand(MainMenu menu, const QString& caption, const QKeySequence& shortcut,
                                 std::function<void()> action) {
  QAction* item = menus_[static_cast<int>(menu)]->addAction(caption);
  if (!shortcut.isEmpty()) item->setShortcut(shortcut);
  item->setShortcutContext(Qt::WindowShortcut);
  connect(item, &QAction::triggered, this, [this, action = std::move(action)] {
    txtMain->commitComposition();
    action();
  });
  return item;
}

void frmMain::runCommand(Command command) {
  emit commandRouted(command);
  switch (command) {
  case Command::NewDocument:
    documentCommand([this] { session.NewDocument(); });
    break;
  case Command::OpenDocument:
    documentCommand([this] { session.OpenDocument(); });
    break;
  case Command::SaveDocument:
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
    if (find_) find_->finishJob();
    // The open document is exported as the editor shows it: the section
    // being edited is saved first, by the same path as a switch.
    ::ExportPlainText(prompts_, CommonDialog1, CommonDialog2, [this](const QString& outlinePath) {
      if (CD.FileName.isEmpty() || QFileInfo(outlinePath) != QFileInfo(CD.FileName)) return true;
      return session.saveEditedSection(QStringLiteral("テキスト出力しませんでした"));
    });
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
  toolbar_->setEdgeWidth(twipsToPixels(outerWidth));
  mokuji->ApplyFrontSetting();
  return true;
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
  if (find_ && !exiting_) find_->finishJob();
  if (!exiting_ && !session.ExitProgram()) {
    event->ignore();
    return;
  }
  // Exit ends the program at once: every window closes without questions.
  exiting_ = true;
  recovery->stop();
  if (find_) find_->documentClosing();
  ReplaceUndo(undoBase, session.documentFolder()).discard();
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
  // A word still being composed belongs to the document it was typed in, and
  // so does a replacement still on its way.
  txtMain->commitComposition();
  if (find_) find_->finishJob();
  const QString previousPath = CD.FileName;
  const DocumentFolder previousDocument = session.documentFolder();
  const QString previousFolder = previousDocument.folder;
  const bool previousHeld = session.lock().held();
  command();
  recovery->documentCommandDone(previousPath, previousHeld);
  // The undo of a replacement lasts as long as its document is open: another
  // outline, even in the same folder, closes it.
  if (CD.FileName != previousPath || session.documentFolder().folder != previousFolder) {
    if (find_) find_->documentClosing();
    if (!previousFolder.isEmpty()) ReplaceUndo(undoBase, previousDocument).discard();
  }
}

void frmMain::showStatisticsWindow() {
  if (!statistics_) statistics_ = new StatisticsWindow(*mokuji, *txtMain, session, this);
  statistics_->show();
  statistics_->raise();
  statistics_->activateWindow();
}

void frmMain::showFindWindow() {
  if (!find_) {
    find_ = new FindWindow(*mokuji, *txtMain, session, prompts_, this, undoBase);
    find_->onSectionsChanged = [this] {
      if (statistics_) statistics_->recountDocument();
    };
  }
  find_->showForEditor();
}
