/*
 * Runs the 検索と置換 window: it builds the boxes, buttons and result tree, and forwards each command
 * to FindController. Every search command first copies the boxes into the controller's request
 * through takeRequest and runs only when the pattern can be used. The controller reaches the
 * editor and the outline window through the FindHost methods at the end of the file. Its signals
 * and the editor's edits come back here to refresh the buttons, the status line and the window's
 * callbacks. MatchDelegate draws the result rows whose text carries a marked match.
 */
#include "findwindow.h"

#include "documentsession.h"
#include "editorbox.h"
#include "frontwindow.h"
#include "outlinewindow.h"
#include "typedtextbox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Draws the line of a result with its match in bold and coloured.
class MatchDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only a match row's text column answers MarkStartRole; headings, notes and other columns get
    // the default drawing.
    const QVariant markStart = index.data(FindResults::MarkStartRole);
    if (!markStart.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The background, selection and focus frame are drawn with the text removed, so the three
    // parts drawn below are the only text.
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    // The mark is held inside the text: with a text of 20 characters, a start of 25 becomes 20 and
    // the length is then bounded to 0, so nothing is drawn bold.
    const qsizetype start = qBound<qsizetype>(0, markStart.toLongLong(), text.size());
    const qsizetype length =
        qBound<qsizetype>(0, index.data(FindResults::MarkLengthRole).toLongLong(), text.size() - start);
    // For "abcdef" with start 2 and length 3 the parts are "ab", "cde" and "f"; the middle one is
    // the match.
    const QString parts[] = {text.left(start), text.mid(start, length), text.mid(start + length)};
    // The rectangle's left edge moves right after each part, and the loop stops once no width is
    // left.
    QRect r = o.rect.adjusted(4, 0, -2, 0);
    painter->save();
    const bool selected = o.state & QStyle::State_Selected;
    for (int i = 0; i < 3 && r.width() > 0; ++i) {
      QFont font = o.font;
      font.setBold(i == 1);
      painter->setFont(font);
      // The match is red only when the row is not selected; on a selected row every part takes the
      // highlighted-text colour so it stays readable.
      painter->setPen(i == 1 && !selected ? QColor(0xC0, 0x00, 0x00)
                                          : o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      // The text before the match gives way from its start, so that the
      // match itself is always in sight, however narrow the column.
      const QString shown = i == 0 ? QFontMetrics(font).elidedText(parts[i], Qt::ElideLeft, r.width() / 3)
                                   : QFontMetrics(font).elidedText(parts[i], Qt::ElideRight, r.width());
      painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
      // The next part starts where the elided text just drawn ends, not where the full part would
      // have ended.
      r.setLeft(r.left() + QFontMetrics(font).horizontalAdvance(shown));
    }
    painter->restore();
  }
};

}  // namespace

FindWindow::FindWindow(frmMokuji& outline, EditorBox& editor, DocumentSession& session, Prompts& prompts,
                       QWidget* parent, const QString& undoBase)
    : QDialog(parent),
      outline_(outline),
      editor_(editor),
      session_(session),
      controller_(*this, outline, editor, session, prompts, undoBase),
      txtFind(new QLineEdit(this)),
      txtReplace(new QLineEdit(this)),
      chkCase(new QCheckBox(QStringLiteral("大文字と小文字を区別する"), this)),
      chkWidth(new QCheckBox(QStringLiteral("全角と半角を区別しない"), this)),
      chkRegex(new QCheckBox(QStringLiteral("正規表現"), this)),
      lblError(new QLabel(this)),
      optSection(new QRadioButton(QStringLiteral("この節"), this)),
      optDocument(new QRadioButton(QStringLiteral("文書全体"), this)),
      cmdNext(new QPushButton(QStringLiteral("次を検索(&N)"), this)),
      cmdPrevious(new QPushButton(QStringLiteral("前を検索(&P)"), this)),
      cmdFindAll(new QPushButton(QStringLiteral("すべて検索(&L)"), this)),
      cmdStop(new QPushButton(QStringLiteral("中止"), this)),
      cmdReplaceAll(new QPushButton(QStringLiteral("すべて置換(&A)"), this)),
      cmdUndo(new QPushButton(QStringLiteral("置換を元に戻す(&U)"), this)),
      lstResults(new QTreeView(this)),
      lblStatus(new QLabel(this)) {
  setWindowTitle(QStringLiteral("検索と置換"));
  setWindowFlag(Qt::Tool);
  setModal(false);
  // Above the outline window like every dialog, but modeless: the writer
  // goes on writing while it is open.
  standAboveFrontWindows(this);
  setWindowModality(Qt::NonModal);
  // Tests and tools reach the controls by these names.
  const std::pair<QWidget*, const char*> named[] = {{txtFind, "txtFind"},
                                                    {txtReplace, "txtReplace"},
                                                    {chkCase, "chkCase"},
                                                    {chkWidth, "chkWidth"},
                                                    {chkRegex, "chkRegex"},
                                                    {lblError, "lblError"},
                                                    {optSection, "optSection"},
                                                    {optDocument, "optDocument"},
                                                    {cmdNext, "cmdNext"},
                                                    {cmdPrevious, "cmdPrevious"},
                                                    {cmdFindAll, "cmdFindAll"},
                                                    {cmdStop, "cmdStop"},
                                                    {cmdReplaceAll, "cmdReplaceAll"},
                                                    {cmdUndo, "cmdUndo"},
                                                    {lstResults, "lstResults"},
                                                    {lblStatus, "lblStatus"}};
  // These object names are the only way code outside the class finds the controls, since the
  // member pointers are private.
  for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));

  mapTypedTextOf(txtFind);
  mapTypedTextOf(txtReplace);
  lblError->setStyleSheet(QStringLiteral("color: red;"));
  lblError->setWordWrap(true);
  lblError->hide();
  // Searches cover the whole document unless the writer picks the section.
  optDocument->setChecked(true);
  cmdStop->setEnabled(false);
  // The tree shows the controller's own results model, so rows appear as the controller adds them
  // without this window copying anything.
  lstResults->setModel(&controller_.results());
  lstResults->setUniformRowHeights(true);
  // The delegate is parented to the view, which deletes it, and it draws only the text column,
  // where the mark roles live.
  lstResults->setItemDelegateForColumn(FindResults::TextColumn, new MatchDelegate(lstResults));
  lstResults->header()->setStretchLastSection(true);
  // Room for a heading of about a dozen characters and a five-digit line
  // number; the line itself takes the rest.
  const QFontMetrics metrics = lstResults->fontMetrics();
  lstResults->setColumnWidth(FindResults::HeadingColumn,
                             metrics.horizontalAdvance(QStringLiteral("見出し見出し見出し見出し")));
  lstResults->setColumnWidth(FindResults::LineColumn, metrics.horizontalAdvance(QStringLiteral("000000")));
  // Each heading's matches show as they come in.
  connect(&controller_.results(), &QAbstractItemModel::rowsInserted, lstResults,
          [this](const QModelIndex& parent, int first, int last) {
            // Only top-level rows, one per section, are expanded. Match rows are inserted under a
            // section and have a valid parent, so they are skipped.
            if (parent.isValid()) return;
            for (int row = first; row <= last; ++row) lstResults->expand(controller_.results().index(row, 0));
          });

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("検索する文字列："), this), 0, 0);
  form->addWidget(txtFind, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("置換後の文字列："), this), 1, 0);
  form->addWidget(txtReplace, 1, 1);
  auto* options = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(chkCase), static_cast<QWidget*>(chkWidth), static_cast<QWidget*>(chkRegex)})
    options->addWidget(w);
  options->addStretch();
  options->addWidget(new QLabel(QStringLiteral("範囲："), this));
  options->addWidget(optSection);
  options->addWidget(optDocument);
  auto* buttons = new QHBoxLayout;
  // With no button auto-default, Enter in a text box always presses cmdNext, the one default
  // button, and never whichever button last had focus.
  for (QPushButton* b : {cmdNext, cmdPrevious, cmdFindAll, cmdStop, cmdReplaceAll, cmdUndo}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  cmdNext->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(options);
  layout->addWidget(lblError);
  layout->addLayout(buttons);
  layout->addWidget(lstResults, 1);
  layout->addWidget(lblStatus);
  resize(640, 420);

  QWidget::setTabOrder(txtFind, txtReplace);
  QWidget::setTabOrder(txtReplace, chkCase);

  connect(cmdNext, &QPushButton::clicked, this, [this] { findNext(); });
  connect(cmdPrevious, &QPushButton::clicked, this, [this] { findPrevious(); });
  connect(cmdFindAll, &QPushButton::clicked, this, [this] { findAll(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { stopSearch(); });
  connect(cmdReplaceAll, &QPushButton::clicked, this, [this] { replaceAll(); });
  connect(cmdUndo, &QPushButton::clicked, this, [this] { undoReplace(); });
  connect(lstResults, &QTreeView::activated, this, [this](const QModelIndex& row) { controller_.activate(row); });
  // These F3 keys work while this window is active; the main window's own F3 keys belong to its
  // central area, so the two never compete for one press.
  auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(next, &QShortcut::activated, this, [this] { findNext(); });
  auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
  connect(previous, &QShortcut::activated, this, [this] { findPrevious(); });
  // Any change to the boxes re-checks the regular expression and which buttons may be pressed.
  for (QLineEdit* box : {txtFind, txtReplace}) connect(box, &QLineEdit::textChanged, this, [this] { updateState(); });
  for (QCheckBox* box : {chkCase, chkWidth, chkRegex})
    connect(box, &QCheckBox::toggled, this, [this] { updateState(); });

  connect(&controller_, &FindController::statusChanged, lblStatus, &QLabel::setText);
  connect(&controller_, &FindController::stateChanged, this, [this] { updateState(); });
  connect(&controller_, &FindController::finished, this, [this] {
    // The callbacks are optional, so an unset one is skipped.
    if (onSearchFinished) onSearchFinished();
  });
  connect(&controller_, &FindController::sectionsChanged, this, [this] {
    if (onSectionsChanged) onSectionsChanged();
  });
  // Rows of the section being edited no longer show what its text holds
  // once the writer changes it.
  connect(&editor_, &QPlainTextEdit::textChanged, this, [this] { controller_.editorChanged(); });
  // The first refresh disables every search button, because the search box starts empty.
  updateState();
}

FindWindow::~FindWindow() = default;

void FindWindow::showForEditor() {
  const QString selected = editor_.textCursor().selectedText();
  // A selection spanning paragraphs holds QChar::ParagraphSeparator in selectedText, so only a
  // single-line selection fills the box.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) txtFind->setText(selected);
  updateState();
  show();
  raise();
  activateWindow();
  txtFind->setFocus();
  // The whole pattern is selected, so typing replaces it and Enter searches it again.
  txtFind->selectAll();
}

QString FindWindow::pattern() const {
  return txtFind->text();
}

void FindWindow::documentClosing() {
  controller_.documentClosing();
}

void FindWindow::finishJob() {
  controller_.finishJob();
}

bool FindWindow::takeRequest() {
  // The request is stored even when the pattern turns out unusable; the controller is not told to
  // run in that case.
  controller_.request = {txtFind->text(),
                         txtReplace->text(),
                         {chkCase->isChecked(), chkWidth->isChecked(), chkRegex->isChecked()},
                         optDocument->isChecked()};
  const bool usable = TextMatcher(txtFind->text(), controller_.request.options).isValid();
  // A bad pattern refreshes the error label and the buttons, so the writer sees why nothing
  // happened.
  if (!usable) updateState();
  return usable;
}

void FindWindow::findNext() {
  // Each command takes a fresh request, so box changes made since the last press apply at once.
  if (takeRequest()) controller_.findNext();
}

void FindWindow::findPrevious() {
  if (takeRequest()) controller_.findPrevious();
}

void FindWindow::findAll() {
  if (takeRequest()) controller_.findAll();
}

void FindWindow::stopSearch() {
  controller_.stop();
}

void FindWindow::replaceAll() {
  if (takeRequest()) controller_.replaceAll();
}

void FindWindow::undoReplace() {
  controller_.undoReplace();
}

void FindWindow::updateState() {
  const bool pattern = !txtFind->text().isEmpty();
  QString error;
  // Only the pattern is checked here, with fixed options rather than the boxes', so whether the
  // error shows depends on the text and the regex box alone.
  if (pattern && chkRegex->isChecked()) error = TextMatcher(txtFind->text(), {true, false, true}).errorMessage();
  lblError->setText(error);
  lblError->setVisible(!error.isEmpty());
  // While the controller is busy every search and replace button is off; only Stop and Undo follow
  // the controller's own answers.
  const bool usable = pattern && error.isEmpty() && !controller_.busy();
  cmdNext->setEnabled(usable);
  cmdPrevious->setEnabled(usable);
  cmdFindAll->setEnabled(usable);
  cmdReplaceAll->setEnabled(usable);
  cmdStop->setEnabled(controller_.canStop());
  cmdUndo->setEnabled(controller_.canUndo());
}

QString FindWindow::shownText() const {
  return editor_.toPlainText();
}

TextRange FindWindow::selection() const {
  const QTextCursor cursor = editor_.textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void FindWindow::select(qsizetype start, qsizetype end) {
  QTextCursor cursor(editor_.document());
  // characterCount counts the document's final paragraph separator, so the last position a cursor
  // can take is one less. For "abc" that is 4 − 1 = 3, and select(2, 10) selects from 2 to 3.
  const int last = editor_.document()->characterCount() - 1;
  cursor.setPosition(qBound(0, static_cast<int>(start), last));
  cursor.setPosition(qBound(0, static_cast<int>(end), last), QTextCursor::KeepAnchor);
  editor_.setTextCursor(cursor);
  editor_.ensureCursorVisible();
}

qsizetype FindWindow::lineStart(int line) const {
  const QTextBlock block = editor_.document()->findBlockByNumber(line - 1);
  return block.isValid() ? block.position() : -1;
}

void FindWindow::commitComposition() {
  editor_.commitComposition();
}

bool FindWindow::switchTo(int index) {
  // As a click in the outline window: the selection first, then the switch,
  // which saves the text being edited before it loads the other section.
  outline_.select(index);
  // The outline window's own switch handler is used when set, so a switch from here behaves as a
  // click there. Without one the composition is committed and the session switches directly.
  if (outline_.onSwitch) {
    outline_.onSwitch();
  } else {
    editor_.commitComposition();
    session_.SwitchSection();
  }
  // Always true: the shown code has no path where the switch is refused.
  return true;
}

bool FindWindow::movePending() const {
  // A null move state counts as no pending move; otherwise only a PendingMove of exactly 1 counts.
  return outline_.moves && outline_.moves->PendingMove == 1;
}

void FindWindow::hold(bool held) {
  // While held, the editor takes no typing and the outline window takes no clicks, so neither the
  // text nor the current section can change under the controller.
  editor_.setReadOnly(held);
  outline_.setEnabled(!held);
}
