#include "mainwindow.h"

#include "appearance.h"
#include "commandtoolbar.h"
#include "deletedsections.h"
#include "deletedsectionsdialog.h"
#include "documentsearch.h"
#include "editorbox.h"
#include "entrytext.h"
#include "findwindow.h"
#include "outlinedialogs.h"
#include "outlinehistory.h"
#include "outlinewindow.h"
#include "pagestyledialog.h"
#include "plaintextexport.h"
#include "recentdocuments.h"
#include "recoveryfile.h"
#include "recoverykeeper.h"
#include "screenplace.h"
#include "sectionfile.h"
#include "sectionplaces.h"
#include "settingsfile.h"
#include "statisticswindow.h"
#include "statusline.h"
#include "systemcolours.h"
#include "twips.h"
#include "versiondialog.h"
#include "verticalpreview.h"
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
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

namespace {

constexpr int kEditorTop = 480;  // twips
// The status line's figures of a section just opened come this soon after.
constexpr int kCountAfterSwitchMs = 30;
// A window shown hidden before is activated again this long after.
constexpr int kActivateAfterShowMs = 150;
// How long the status line says what an undo or redo of the outline did.
constexpr int kStepMessageMs = 4000;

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
  status_ = new StatusLine(this);
  setStatusBar(status_);
  recent_ = std::make_unique<RecentDocuments>(userSettingsFile());
  buildMenus();
  buildEditMenu();
  buildRecentMenu();
  addMenuCommand(MainMenu::View, QStringLiteral("文書の統計(&T)"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
    showStatisticsWindow();
  })->setObjectName(QStringLiteral("mnuStatistics"));
  addMenuCommand(MainMenu::View, QStringLiteral("縦書きプレビュー(&V)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                 [this] { showVerticalPreview(); })
      ->setObjectName(QStringLiteral("mnuVerticalPreview"));
  addMenuCommand(MainMenu::Edit, QStringLiteral("検索と置換(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    showFindWindow();
  })->setObjectName(QStringLiteral("mnuFind"));
  addMenuCommand(MainMenu::View, QStringLiteral("書式の設定(&F)…"), {}, [this] {
    ChoosePageStyle();
  })->setObjectName(QStringLiteral("mnuPageStyle"));
  focusAction_ = addMenuCommand(MainMenu::View, QStringLiteral("集中モード(&Z)"), QKeySequence(Qt::Key_F11),
                                [this] { setFocusMode(!focusMode_); });
  focusAction_->setObjectName(QStringLiteral("mnuFocus"));
  focusAction_->setCheckable(true);
  // Escape leaves 集中モード or takes back a move waiting for its target, and
  // only then is it this window's: the tool windows close with it otherwise.
  leaveFocus_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  leaveFocus_->setEnabled(false);
  connect(leaveFocus_, &QShortcut::activated, this, [this] {
    // A move waiting for its target is taken back first, wherever the
    // writer is: the outline window's caption says Esc does it.
    if (session.moves.PendingMove)
      mokuji->onCancelMove();
    else if (focusMode_)
      setFocusMode(false);
  });
  // The list takes the keyboard with Ctrl+L; Escape or Enter gives it back.
  mokuji->lstMokuji->installEventFilter(this);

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
  // The page after the settings file's font size, which it keeps.
  page_ = loadPageStyle(userSettingsFile());
  applyPageStyle();
  // Where the writer was in each section, from one run to the next.
  places_ = std::make_unique<SectionPlaces>(userSettingsFile());
  txtMain->setPlaceStore(places_.get());

  // The figures follow the text a moment after typing pauses, as in the
  // statistics window: a keystroke itself costs nothing here.
  countPause_ = new QTimer(this);
  countPause_->setSingleShot(true);
  countPause_->setInterval(StatisticsWindow::kPauseMs);
  connect(countPause_, &QTimer::timeout, this, &frmMain::countSection);
  connect(txtMain, &QPlainTextEdit::textChanged, this, [this] { countPause_->start(StatisticsWindow::kPauseMs); });
  session.onPlaceChanged = [this] { showPlace(); };
  showPlace();

  // Every menu command's shortcut belongs to the window itself too: with the
  // menu bar hidden (集中モード) Qt would no longer take the keys of its items.
  for (QMenu* menu : menus_) addActions(menu->actions());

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
    followMoveState();
    showPlace();
  };
  mokuji->onMoveTarget = [this] {
    txtMain->commitComposition();
    openMoveDialog(edits, mokuji);
    followMoveState();
    showPlace();
  };
  mokuji->onCancelMove = [this] {
    edits.CancelMove();
    followMoveState();
    showPlace();
  };
  // A heading dragged in the list moves with the headings under it.
  mokuji->onDragMove = [this](int from, int to) {
    txtMain->commitComposition();
    edits.DragMove(from, to);
    showPlace();
  };
  buildOutlineHistory();
  // A pending move decides what a selection in the outline window does, and
  // New and Tutorial bring the outline window up in front.
  mokuji->moves = &session.moves;
  session.setOutlineFront(mokuji);
}

frmMain::~frmMain() {
  // Before the menus whose items follow its stack.
  delete history;
  mokuji->lstMokuji->removeEventFilter(this);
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
  case Command::ShowOutlineWindow: {
    // Shown, and the keyboard in its list: the arrows pick a heading at once.
    const bool wasShown = mokuji->isVisible();
    mokuji->show();
    auto bringForward = [this] {
      mokuji->raise();
      mokuji->activateWindow();
      mokuji->lstMokuji->setFocus(Qt::ShortcutFocusReason);
    };
    bringForward();
    // A window just mapped is not yet the window manager's to activate (over
    // the full screen of 集中モード it would stay behind): once more, shortly.
    // Not when the writer has gone back to the editor meanwhile.
    if (!wasShown)
      QTimer::singleShot(kActivateAfterShowMs, mokuji, [this, bringForward] {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() == mokuji) bringForward();
      });
    break;
  }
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
  if (focusMode_) {
    // Only the text: the editor takes the whole window.
    txtMain->setGeometry(centralWidget()->rect());
    return true;
  }
  // The real frame: Qt learns it only some time after the window shows,
  // with no resize to tell (windowplacement.h).
  const QSize outer = outerRect(this).size();
  const int outerWidth = pixelsToTwips(outer.width());
  // A minimised window is far lower than the editor's margin.
  const int outerHeight = isMinimized() ? 0 : pixelsToTwips(outer.height());
  const QRect editor = txtMain->geometry();
  // The status line lies inside the window, under the editor: its height
  // comes off the editor's.
  const int statusHeight = status_->isHidden() ? 0 : status_->sizeHint().height();
  const Arrangement a =
      arrange(outerWidth, outerHeight, pixelsToTwips(editor.width()), pixelsToTwips(editor.height() + statusHeight));
  txtMain->setGeometry(0, twipsToPixels(kEditorTop), twipsToPixels(a.editorWidth),
                       std::max(0, twipsToPixels(a.editorHeight) - statusHeight));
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
  if (watched == mokuji->lstMokuji && type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // In the outline list, Ctrl+Z and Ctrl+Y undo and redo outline edits;
    // the editor keeps its own.
    const QKeyCombination combination = static_cast<QKeyEvent*>(event)->keyCombination();
    if (combination == QKeyCombination(Qt::CTRL | Qt::Key_Z) || combination == QKeyCombination(Qt::CTRL | Qt::Key_Y) ||
        combination == QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)) {
      undoOutlineEdit(combination == QKeyCombination(Qt::CTRL | Qt::Key_Z));
      return true;
    }
    // While a move waits for its target, Escape takes it back.
    if (key == Qt::Key_Escape && session.moves.PendingMove) {
      mokuji->onCancelMove();
      return true;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      activateWindow();
      txtMain->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    // With no heading open, the arrows start at the top or at the bottom,
    // not after the row the list happened to hold current.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && mokuji->selectedIndex() < 0 && mokuji->count() > 0) {
      mokuji->selectAsUser(key == Qt::Key_Down ? 0 : mokuji->count() - 1);
      return true;
    }
    return false;
  }
  // Ctrl+A counts characters everywhere, also inside the editor, which would
  // otherwise take it for "select all".
  if (watched == txtMain && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_A)) {
      if (type == QEvent::KeyPress) runCommand(Command::ShowCharacterCount);
      event->ignore();
      return true;
    }
    // Ctrl+PageDown / Ctrl+PageUp: the next or previous heading.
    for (const int step : {1, -1}) {
      if (key->keyCombination() != QKeyCombination(Qt::CTRL | (step > 0 ? Qt::Key_PageDown : Qt::Key_PageUp))) continue;
      if (type == QEvent::KeyPress) moveHeading(step);
      event->accept();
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
  txtMain->keepPlace();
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
  if (!QFileInfo::exists(settingsPath())) {
    placeForFirstStart();
    return;
  }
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
    txtMain->forgetSections();
    lastMoved_ = -1;
    // Saved elsewhere, the document's files and deleted sections are others.
    history->clear();
  }
  followMoveState();
  if (!CD.FileName.isEmpty() && CD.FileName != previousPath) recent_->add(CD.FileName);
  showPlace();
}

void frmMain::showStatisticsWindow() {
  if (!statistics_) {
    statistics_ = new StatisticsWindow(*mokuji, *txtMain, session, this, userSettingsFile());
    connect(statistics_, &StatisticsWindow::optionsChanged, this, &frmMain::countSection);
    // The preview shows the sheets counted here: new options, new sheets.
    connect(statistics_, &StatisticsWindow::optionsChanged, this, [this] {
      if (preview_ && preview_->isVisible()) preview_->relayOut();
    });
  }
  statistics_->show();
  statistics_->raise();
  statistics_->activateWindow();
}

void frmMain::showVerticalPreview() {
  // The options are asked each time the text is laid out: the statistics
  // window may have changed them meanwhile.
  auto options = [this] { return countOptions(); };
  if (!preview_)
    preview_ = new VerticalPreview(*txtMain, session, *mokuji, prompts_, options, userSettingsFile(), this);
  preview_->show();
  preview_->raise();
  preview_->activateWindow();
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

QString frmMain::userSettingsFile() const {
  if (!settingsFolder_.isEmpty()) return QDir(settingsFolder_).filePath(QStringLiteral("carnea-user.ini"));
  // Beside the per-user cne.ini of an installed copy: one folder holds all
  // that the writer set.
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("user.ini"));
}

void frmMain::buildEditMenu() {
  // The editor's own commands, before the menu's others: a writer looks for
  // them here, and Ctrl+Y is the redo key that Windows writers know.
  QMenu* menu = menus_[static_cast<int>(MainMenu::Edit)];
  QAction* first = menu->actions().value(0);
  struct Item {
    const char* name;
    QString caption;
    QList<QKeySequence> keys;
    std::function<void()> run;
  };
  const Item items[] = {
      {"mnuUndo", QStringLiteral("元に戻す(&U)"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] { txtMain->undo(); }},
      {"mnuRedo",
       QStringLiteral("やり直し(&R)"),
       {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
       [this] { txtMain->redo(); }},
      {"mnuCut", QStringLiteral("切り取り(&T)"), {QKeySequence(Qt::CTRL | Qt::Key_X)}, [this] { txtMain->cut(); }},
      {"mnuCopy", QStringLiteral("コピー(&C)"), {QKeySequence(Qt::CTRL | Qt::Key_C)}, [this] { txtMain->copy(); }},
      {"mnuPaste", QStringLiteral("貼り付け(&P)"), {QKeySequence(Qt::CTRL | Qt::Key_V)}, [this] { txtMain->paste(); }},
      {"mnuSelectAll", QStringLiteral("すべて選択"), {}, [this] { txtMain->selectAll(); }},
  };
  for (const Item& item : items) {
    auto* action = new QAction(item.caption, menu);
    action->setObjectName(QLatin1String(item.name));
    action->setShortcuts(item.keys);
    // The keys of the window's own widgets only: from a tool window of it
    // they would change the text out of the writer's sight.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [this, run = item.run] {
      // A word being composed is part of the text these work on.
      txtMain->commitComposition();
      run();
      txtMain->setFocus();
    });
    menu->insertAction(first, action);
  }
  menu->insertSeparator(first);
}

QString frmMain::deletedRoot() const {
  // Tests keep everything in their own folder.
  return settingsFolder_.isEmpty() ? RecoveryFolder() : QDir(settingsFolder_).filePath(QStringLiteral("deleted"));
}

void frmMain::buildOutlineHistory() {
  edits.deletedRoot = deletedRoot();
  history = new OutlineHistory(edits, this);
  session.onOutlineReplaced = [this] { history->clear(); };
  // Files kept longer than their time go at each start.
  // Once the windows are up: a start need not wait for a folder scan.
  QTimer::singleShot(
      0, this, [root = edits.deletedRoot] { DeletedSections::removeExpired(root, QDateTime::currentDateTimeUtc()); });

  QMenu* menu = menus_[static_cast<int>(MainMenu::Edit)];
  QAction* first = menu->actions().value(0);
  // After the editor's own commands and their separator.
  const QList<QAction*> actions = menu->actions();
  for (QAction* action : actions)
    if (action->isSeparator()) {
      first = actions.value(actions.indexOf(action) + 1);
      break;
    }
  QUndoStack* stack = history->stack();
  auto* undo = new QAction(QStringLiteral("目次の編集を元に戻す"), menu);
  undo->setObjectName(QStringLiteral("mnuOutlineUndo"));
  auto* redo = new QAction(QStringLiteral("目次の編集をやり直す"), menu);
  redo->setObjectName(QStringLiteral("mnuOutlineRedo"));
  auto* deleted = new QAction(QStringLiteral("削除した見出し(&D)…"), menu);
  deleted->setObjectName(QStringLiteral("mnuDeletedSections"));
  auto follow = [stack, undo, redo] {
    undo->setEnabled(stack->canUndo());
    redo->setEnabled(stack->canRedo());
    // What would be undone, where the writer looks before choosing it.
    undo->setStatusTip(stack->undoText());
    undo->setToolTip(stack->undoText());
    redo->setStatusTip(stack->redoText());
    redo->setToolTip(stack->redoText());
  };
  follow();
  connect(stack, &QUndoStack::indexChanged, this, follow);
  connect(stack, &QUndoStack::cleanChanged, this, follow);
  connect(undo, &QAction::triggered, this, [this] { undoOutlineEdit(true); });
  connect(redo, &QAction::triggered, this, [this] { undoOutlineEdit(false); });
  connect(deleted, &QAction::triggered, this, &frmMain::showDeletedSections);
  menu->insertAction(first, undo);
  menu->insertAction(first, redo);
  menu->insertAction(first, deleted);
  menu->insertSeparator(first);
  connect(history, &OutlineHistory::stepDone, this, [this](const QString& caption, bool undone) {
    status_->showMessage(caption + (undone ? QStringLiteral("を元に戻しました") : QStringLiteral("をやり直しました")),
                         kStepMessageMs);
  });
}

void frmMain::followMoveState() {
  mokuji->showMoveState();
  leaveFocus_->setEnabled(focusMode_ || session.moves.PendingMove);
}

void frmMain::undoOutlineEdit(bool undo) {
  txtMain->commitComposition();
  undo ? history->undo() : history->redo();
  followMoveState();
  showPlace();
}

void frmMain::showDeletedSections() {
  txtMain->commitComposition();
  DeletedSectionsDialog dialog([this] { return edits.deletedSections().list(); },
                               [this](const QString& id) {
                                 const bool restored = edits.RestoreDeleted(id);
                                 showPlace();
                                 return restored;
                               },
                               this);
  dialog.exec();
}

void frmMain::buildRecentMenu() {
  // At the end of the menu, so that the items above keep their places.
  QMenu* file = menus_[static_cast<int>(MainMenu::File)];
  file->addSeparator();
  QMenu* menu = file->addMenu(QStringLiteral("最近使った文書(&R)"));
  menu->setObjectName(QStringLiteral("mnuRecent"));
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    const QStringList paths = recent_->existing();
    for (int i = 0; i < paths.size(); ++i) {
      const QString path = paths[i];
      QAction* item = menu->addAction(recentMenuCaption(i, path));
      item->setToolTip(QDir::toNativeSeparators(path));
      connect(item, &QAction::triggered, this, [this, path] {
        txtMain->commitComposition();
        documentCommand([this, path] { session.OpenDocumentAt(path); });
      });
    }
    if (paths.isEmpty()) menu->addAction(QStringLiteral("（まだありません）"))->setEnabled(false);
  });
}

void frmMain::showPlace() {
  const QString& entry = session.CurrentSection;
  QString title = kProgramTitle;
  if (!CD.FileName.isEmpty()) title = QFileInfo(CD.FileName).fileName() + QStringLiteral(" - ") + title;
  if (!entry.isEmpty()) title = ParseEntryText(entry).name + QStringLiteral(" - ") + title;
  setWindowTitle(title);
  // While a move waits for its target, the selection is the target.
  if (!session.moves.PendingMove) {
    const int selected = mokuji->selectedIndex();
    if (entry.isEmpty())
      mokuji->select(-1);
    else if (selected < 0 || mokuji->textAt(selected) != entry)
      mokuji->select(mokuji->indexOf(entry));
  }
  status_->showSection(entry);
  // Counted just after the switch has shown the new text, not inside it:
  // the switch of a long section stays as quick as before.
  if (!entry.isEmpty()) countPause_->start(kCountAfterSwitchMs);
}

ManuscriptOptions frmMain::countOptions() const {
  if (statistics_) return statistics_->options();
  // Read once: the options change only in the statistics window.
  if (!storedCountOptions_) storedCountOptions_ = StatisticsWindow::storedOptions(userSettingsFile());
  return *storedCountOptions_;
}

void frmMain::countSection() {
  countPause_->stop();
  if (session.CurrentSection.isEmpty()) return;
  const QString text = txtMain->text();
  const ManuscriptOptions options = countOptions();
  status_->showFigures(CountManuscript(text, options), options);
  status_->showBytes(SectionTextBytes(text));
}

void frmMain::setPageStyle(const PageStyle& style) {
  page_ = style;
  storePageStyle(page_, userSettingsFile());
  applyPageStyle();
}

void frmMain::ChoosePageStyle() {
  PageStyleDialog dialog(page_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  setPageStyle(dialog.style());
}

void frmMain::applyPageStyle() {
  // The face only: the size is the settings file's (文字の大きさ).
  QFont font = txtMain->font();
  font.setFamily(page_.family.isEmpty() ? defaultJapaneseFace() : page_.family);
  txtMain->setFont(font);
  txtMain->setLineSpacing(page_.lineSpacing);
  txtMain->setTextColumn(page_.marginChars, focusMode_ ? page_.focusCharsPerLine : page_.charsPerLine);
  txtMain->setTypewriter(focusMode_ && page_.typewriter);
}

void frmMain::moveHeading(int step) {
  // While a move waits for its target, a selection means the target.
  if (session.moves.PendingMove) return;
  const int count = mokuji->count();
  int from = mokuji->selectedIndex();
  if (from < 0 || mokuji->textAt(from) != session.CurrentSection)
    from = session.CurrentSection.isEmpty() ? -1 : mokuji->indexOf(session.CurrentSection);
  // A heading that could not be read leaves nothing open: the walk goes on
  // from it rather than from the top again.
  if (from < 0 && session.CurrentSection.isEmpty() && lastMoved_ >= 0 && lastMoved_ < count) from = lastMoved_;
  const int to = from < 0 ? (step > 0 ? 0 : count - 1) : from + step;
  if (to < 0 || to >= count) return;
  lastMoved_ = to;
  mokuji->selectAsUser(to);
  txtMain->setFocus();
}

void frmMain::setFocusMode(bool on) {
  if (on == focusMode_) return;
  txtMain->commitComposition();
  if (on) {
    stateBeforeFocus_ = windowState();
    outlineShownBeforeFocus_ = mokuji->isVisible();
    focusMode_ = true;
    menuBar()->hide();
    toolbar_->setVisible(false);
    status_->hide();
    mokuji->hide();
    showFullScreen();
  } else {
    focusMode_ = false;
    menuBar()->show();
    toolbar_->setVisible(true);
    status_->show();
    setWindowState(stateBeforeFocus_);
    if (outlineShownBeforeFocus_) mokuji->show();
  }
  focusAction_->setChecked(on);
  followMoveState();
  applyPageStyle();
  ArrangeMainWindow();
  txtMain->setFocus();
}

frmMain::FirstPlaces frmMain::firstStartPlaces(const QRect& available, int outlineWidth) {
  constexpr int kGap = 8;
  int height = available.height() * 2 / 3;
  int width = height * 4 / 3;
  // Too narrow a screen for both at that size: the main window gives way.
  const int room = available.width() - kGap - outlineWidth;
  if (width > room) {
    width = std::max(room, 0);
    height = width * 3 / 4;
  }
  int left = available.x() + (available.width() - width) / 2;
  const int overflow = left + width + kGap + outlineWidth - (available.x() + available.width());
  if (overflow > 0) left = std::max(available.x(), left - overflow);
  const int top = available.y() + (available.height() - height) / 2;
  return {QRect(left, top, width, height), QRect(left + width + kGap, top, outlineWidth, height)};
}

void frmMain::placeForFirstStart() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const FirstPlaces places = firstStartPlaces(screen->availableGeometry(), outerRect(mokuji).width());
  setOuterRect(this, places.main);
  setOuterRect(mokuji, places.outline);
}
