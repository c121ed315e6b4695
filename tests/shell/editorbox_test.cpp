// The editor with sections that hold bytes that are not code page 932 and
// duplicate codes: shown, kept while typing, and kept through the clipboard
// within the program. Each section's caret, view and undo kept across
// switches; the spacing of lines, the column and the typewriter mode.

#include "editorbox.h"
#include "cp932.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QHelpEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QRgb kMark = qRgb(0xFF, 0xC0, 0xC0);

QString units(const char16_t* text) {
  return QStringView(text).toString();
}

// The text a section file with these bytes gives the editor.
QString sectionText(const char* hex) {
  return Cp932::decode(fromHex(hex)).text;
}

int markedPixels(const QImage& image, QRect within) {
  int count = 0;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x) count += image.pixel(x, y) == kMark;
  return count;
}

// The place of the character at position in the viewport.
QRect characterRect(const EditorBox& box, int position) {
  QTextCursor cursor(box.document());
  cursor.setPosition(position);
  const QRect from = box.cursorRect(cursor);
  cursor.setPosition(position + 1);
  return QRect(from.topLeft(), QPoint(box.cursorRect(cursor).left() - 1, from.bottom()));
}

class EditorBoxTest : public ::testing::Test {
protected:
  EditorBox box;
  void SetUp() override {
    box.resize(500, 200);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  }
  QImage shot() { return box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  void select(int from, int to) {
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
  }
};

// A lone surrogate looks like a real U+FFFD, or like nothing: each damaged
// byte is marked, and nothing else is, not the low half of a real pair
// (U+1F480 is D83D DC80) nor a typed U+FFFD.
TEST_F(EditorBoxTest, DamagedBytesAndOnlyThoseAreMarked) {
  box.setText(
      units(u"ab\xDCEB\xDC81"
            u"cd\uFFFD\U0001F480"));
  QImage image = shot();
  ASSERT_FALSE(image.isNull());
  // The background may reach a pixel past the caret places on either side.
  const QRect damaged = characterRect(box, 2).united(characterRect(box, 3)).adjusted(-1, 0, 1, 0);
  EXPECT_GT(markedPixels(image, damaged), damaged.width() * damaged.height() / 3);
  EXPECT_EQ(markedPixels(image, image.rect()), markedPixels(image, damaged));

  box.setText(units(u"ab\uFFFD\U0001F480"));  // the next section has none
  EXPECT_EQ(markedPixels(shot(), shot().rect()), 0);
}

TEST_F(EditorBoxTest, TheToolTipNamesTheByte) {
  box.setText(units(u"あ\xDCEB"));
  EXPECT_EQ(box.toolTipAt(characterRect(box, 1).center()),
            QStringLiteral("読み取れないバイト 0xEB です。ファイルにあったとおりに保存されます。"));
  EXPECT_EQ(box.toolTipAt(characterRect(box, 0).center()), QString());
  EXPECT_EQ(box.toolTipAt(QPoint(400, 150)), QString());  // below the text

  QHelpEvent help(QEvent::ToolTip, characterRect(box, 1).center(),
                  box.viewport()->mapToGlobal(characterRect(box, 1).center()));
  QApplication::sendEvent(box.viewport(), &help);
  EXPECT_EQ(QToolTip::text(), box.toolTipAt(characterRect(box, 1).center()));
  QToolTip::hideText();
}

// Typed keys and text from an input method go in beside the damaged bytes and
// the duplicate code, which leave as they came: toPlainText keeps lone
// surrogates.
TEST_F(EditorBoxTest, TypingElsewhereKeepsTheBytes) {
  box.setText(sectionText("93 FA EB 81 0D 0A 87 90 81"));  // 日, EB 81, CR LF, ≒ (87 90), 81 at the end
  EXPECT_FALSE(box.document()->isModified());
  EXPECT_FALSE(box.document()->isUndoAvailable());
  EXPECT_EQ(box.text(), units(u"日\xDCEB\xDC81\r\n\u2252\uFE00\xDC81"));

  box.moveCursor(QTextCursor::Start);
  QTest::keyClicks(&box, "ab");
  box.moveCursor(QTextCursor::End);
  QTest::keyClick(&box, Qt::Key_Return);
  QInputMethodEvent preedit(QStringLiteral("ほん"), {});
  QApplication::sendEvent(&box, &preedit);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("本"));
  QApplication::sendEvent(&box, &commit);

  EXPECT_EQ(box.text(), units(u"ab日\xDCEB\xDC81\r\n\u2252\uFE00\xDC81\r\n本"));
  const Cp932Encoded encoded = Cp932::encode(box.text());
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(toHex(encoded.bytes), "61 62 93 FA EB 81 0D 0A 87 90 81 0D 0A 96 7B");

  // A backspace takes the character before the caret and no more.
  QTest::keyClick(&box, Qt::Key_Backspace);
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), units(u"ab日\xDCEB\xDC81\r\n\u2252\uFE00\xDC81"));
}

// Other programs get plain text: U+FFFD for each damaged byte and no
// selectors. Cut and paste within the program moves the exact text.
TEST_F(EditorBoxTest, TheClipboardKeepsTheBytesWithinTheProgram) {
  box.setText(sectionText("81 E0 87 90 EB 81 0D 0A 82 A0"));  // ≒, ≒ (87 90), EB 81, CR LF, あ
  box.selectAll();
  box.copy();
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), units(u"\u2252\u2252\uFFFD\uFFFD\nあ"));
  const QByteArray exact = copied->data(EditorBox::kExactTextMimeType);
  EXPECT_EQ(QStringView(reinterpret_cast<const char16_t*>(exact.constData()), exact.size() / 2),
            units(u"\u2252\u2252\uFE00\xDCEB\xDC81\nあ"));

  // ≒ (87 90) and EB 81 cut and put behind あ.
  select(1, 5);
  box.cut();
  EXPECT_EQ(box.text(), units(u"\u2252\r\nあ"));
  box.moveCursor(QTextCursor::End);
  box.paste();
  EXPECT_EQ(toHex(Cp932::encode(box.text()).bytes), "81 E0 0D 0A 82 A0 87 90 EB 81");

  // Pasted into a section that had none, they are marked as well.
  box.setText(QStringLiteral("xy"));
  box.paste();
  EXPECT_FALSE(box.document()->firstBlock().layout()->formats().isEmpty());

  // Text from elsewhere is what it says: U+FFFD stays a character.
  auto* foreign = new QMimeData;
  foreign->setText(units(u"z\uFFFD"));
  QApplication::clipboard()->setMimeData(foreign);
  box.setText(QString());
  box.paste();
  EXPECT_EQ(box.text(), units(u"z\uFFFD"));
  EXPECT_FALSE(Cp932::encode(box.text()).ok());
}

// The eight characters on which a Linux input method and Windows code page
// 932 read the same codes differently, as each path brings them.
const QString kJisTyped = QStringLiteral("〜‖−¢£¬—¦");
const QString kCp932Kept = QStringLiteral("～∥－￠￡￢―￤");

void typeKeys(QWidget* box, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void commitFromInputMethod(QWidget* box, const QString& text) {
  QInputMethodEvent composing(text, {});
  QApplication::sendEvent(box, &composing);
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(box, &commit);
}

void pasteText(EditorBox* box, const QString& text) {
  QApplication::clipboard()->setText(text);
  box->paste();
}

// Another editor of the program puts its exact text on the clipboard.
void pasteExact(EditorBox* box, const QString& text) {
  auto* data = new QMimeData;
  data->setText(Cp932::asPlainText(text));
  data->setData(EditorBox::kExactTextMimeType,
                QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
  QApplication::clipboard()->setMimeData(data);
  box->paste();
}

// Dropped behind the end of the first line.
void drop(EditorBox* box, const QString& text) {
  QMimeData data;
  data.setText(text);
  const QPoint end = box->cursorRect(box->textCursor()).center() + QPoint(40, 0);
  // A drop goes to the widget that took the drag when it entered.
  QDragEnterEvent entered(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box->viewport(), &entered);
  QDropEvent dropped(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box->viewport(), &dropped);
}

TEST_F(EditorBoxTest, JisCharactersArriveAsCodePage932HoldsThemAndUndoAsTyped) {
  const struct {
    const char* path;
    std::function<void(EditorBox*, const QString&)> enter;
  } cases[] = {
      {"keys", [](EditorBox* b, const QString& t) { typeKeys(b, t); }},
      {"input method", [](EditorBox* b, const QString& t) { commitFromInputMethod(b, t); }},
      {"paste", pasteText},
      {"paste within the program", pasteExact},
      {"drop", drop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    box.setText(QStringLiteral("前"));
    box.moveCursor(QTextCursor::End);
    c.enter(&box, kJisTyped);
    EXPECT_EQ(box.text(), QStringLiteral("前") + kCp932Kept);
    EXPECT_TRUE(Cp932::encode(box.text()).ok());
    // The mapping is no step of its own.
    box.undo();
    EXPECT_EQ(box.text(), QStringLiteral("前"));
  }

  // A damaged byte from another editor of the program stays one.
  box.setText(QString());
  pasteExact(&box, units(u"\xDC81〜"));
  EXPECT_EQ(box.text(), units(u"\xDC81～"));

  // What a file holds is shown as it is, even a character it could not have.
  box.setText(kJisTyped);
  EXPECT_EQ(box.text(), kJisTyped);
}

// A word left open by the input method is committed where it was typed, as
// the writer would have committed it, and only once.
TEST_F(EditorBoxTest, AnOpenCompositionIsCommittedIntoThisEditor) {
  box.setText(QStringLiteral("前"));
  box.moveCursor(QTextCursor::End);
  QInputMethodEvent composing(QStringLiteral("から〜"), {});
  QApplication::sendEvent(&box, &composing);
  EXPECT_EQ(box.composition(), QStringLiteral("から～"));
  EXPECT_EQ(box.text(), QStringLiteral("前"));  // not in the text while it is open

  box.commitComposition();
  EXPECT_EQ(box.text(), QStringLiteral("前から～"));
  EXPECT_EQ(box.composition(), QString());
  box.commitComposition();
  EXPECT_EQ(box.text(), QStringLiteral("前から～"));
  box.undo();
  EXPECT_EQ(box.text(), QStringLiteral("前"));

  // A word the input method committed itself is not committed again.
  commitFromInputMethod(&box, QStringLiteral("後"));
  box.commitComposition();
  EXPECT_EQ(box.text(), QStringLiteral("前後"));
}

// The places in the line under a red wavy underline.
QList<int> underlined(const QTextBlock& block) {
  QList<int> found;
  for (const QTextLayout::FormatRange& r : block.layout()->formats())
    if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline && r.format.underlineColor() == QColor(Qt::red))
      for (int i = r.start; i < r.start + r.length; ++i) found.append(i);
  return found;
}

// Characters that code page 932 cannot hold are underlined, a pair as one
// character; a duplicate code's selector and a damaged byte are written
// back, and are not.
TEST_F(EditorBoxTest, UnsavableCharactersAreUnderlined) {
  // a 😀 é ≒+selector, x+stray selector, U+FFFD, a damaged byte, 𠮷
  box.setText(units(u"a\U0001F600\u00E9\u2252\uFE00x\uFE00\uFFFD\xDCEB\U00020BB7"));
  EXPECT_EQ(underlined(box.document()->firstBlock()), (QList<int>{1, 2, 3, 7, 8, 10, 11}));
  EXPECT_GT(markedPixels(shot(), characterRect(box, 9).adjusted(-1, 0, 1, 0)), 0);  // the damaged byte as before

  // The underline is drawn in red under the character.
  QTextCursor edge(box.document());
  edge.setPosition(1);
  const QRect from = box.cursorRect(edge);
  edge.setPosition(3);
  const QImage image = shot();
  int red = 0;
  // Below the glyph, which a colour font may draw in any colour.
  for (int y = from.bottom() - from.height() / 4; y <= from.bottom() + 3 && y < image.height(); ++y)
    for (int x = from.left(); x < box.cursorRect(edge).left(); ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.red() > 150 && c.green() < 130 && c.blue() < 130;  // drawn smooth: lighter than pure red
    }
  EXPECT_GT(red, 0);

  box.setText(QStringLiteral("日本語\r\nの本文"));  // nothing to mark
  for (QTextBlock b = box.document()->firstBlock(); b.isValid(); b = b.next())
    EXPECT_TRUE(b.layout()->formats().isEmpty());
}

// However a character comes in, it is marked as soon as it is there, and
// the mark goes with it.
TEST_F(EditorBoxTest, ACharacterIsMarkedAsItComesIn) {
  const struct {
    const char* path;
    std::function<void(EditorBox*, const QString&)> enter;
  } cases[] = {
      {"input method", [](EditorBox* b, const QString& t) { commitFromInputMethod(b, t); }},
      {"paste", pasteText},
      {"paste within the program", pasteExact},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    box.setText(QStringLiteral("前\r\n後"));
    box.moveCursor(QTextCursor::End);
    c.enter(&box, QStringLiteral("😀"));
    QApplication::processEvents();
    EXPECT_EQ(underlined(box.document()->lastBlock()), (QList<int>{1, 2}));
    EXPECT_TRUE(underlined(box.document()->firstBlock()).isEmpty());
    QTest::keyClick(&box, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(box.text(), QStringLiteral("前\r\n後"));
    EXPECT_TRUE(underlined(box.document()->lastBlock()).isEmpty());
    box.undo();  // back again
    QApplication::processEvents();
    EXPECT_EQ(underlined(box.document()->lastBlock()), (QList<int>{1, 2}));
  }
  // Typed keys, each its own character.
  box.setText(QStringLiteral("前"));
  box.moveCursor(QTextCursor::End);
  typeKeys(&box, QStringLiteral("caf\u00E9"));
  QApplication::processEvents();
  EXPECT_EQ(underlined(box.document()->firstBlock()), QList<int>{4});
}

TEST_F(EditorBoxTest, TheToolTipNamesTheUnsavableCharacter) {
  box.setText(units(u"あ\U0001F600\u00E9\xDCEB"));
  QTextCursor edge(box.document());
  auto centreOf = [&](int from, int to) {
    edge.setPosition(from);
    const QRect a = box.cursorRect(edge);
    edge.setPosition(to);
    const QRect b = box.cursorRect(edge);
    EXPECT_GT(b.left(), a.left());
    return QPoint((a.left() + b.left()) / 2, a.center().y());
  };
  EXPECT_EQ(box.toolTipAt(centreOf(1, 3)), QStringLiteral("この文字はカルネアの文書に保存できません：「😀」(U+1F600)"));
  EXPECT_EQ(box.toolTipAt(centreOf(3, 4)), QStringLiteral("この文字はカルネアの文書に保存できません：「é」(U+00E9)"));
  EXPECT_EQ(box.toolTipAt(centreOf(4, 5)),
            QStringLiteral("読み取れないバイト 0xEB です。ファイルにあったとおりに保存されます。"));
  EXPECT_EQ(box.toolTipAt(centreOf(0, 1)), QString());
}

// 髙 read from EE E0 is 髙 and a selector: one character to the writer. The
// caret never stands between the two, Backspace and Delete take both, and
// other programs get 髙 alone. A selector after 日, which has no duplicate
// code, is a character of its own.
TEST_F(EditorBoxTest, ACharacterAndTheSelectorOfItsCodeAreOne) {
  const QString kept = sectionText("EE E0 8B B4");
  ASSERT_EQ(kept, units(u"髙\uFE00橋"));
  auto position = [&] { return box.textCursor().position(); };

  box.setText(kept);
  QTest::keyClick(&box, Qt::Key_Right);
  EXPECT_EQ(position(), 2);
  QTest::keyClick(&box, Qt::Key_Right);
  QTest::keyClick(&box, Qt::Key_Left);
  QTest::keyClick(&box, Qt::Key_Left);
  EXPECT_EQ(position(), 0);
  QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(box.textCursor().selectedText(), units(u"髙\uFE00"));

  // Placed between them, by a program or a click on the edge of 髙, the
  // caret and either end of a selection stand after the selector.
  select(1, 1);
  EXPECT_EQ(position(), 2);
  select(1, 3);
  EXPECT_EQ(box.textCursor().anchor(), 2);
  select(3, 1);
  EXPECT_EQ(position(), 2);
  QTextCursor edge(box.document());
  edge.setPosition(2);
  QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, box.cursorRect(edge).center());
  EXPECT_EQ(position(), 2);

  // Backspace after 髙, Delete before it.
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), QStringLiteral("橋"));
  box.undo();
  EXPECT_EQ(box.text(), kept);
  box.setText(kept);
  QTest::keyClick(&box, Qt::Key_Delete);
  EXPECT_EQ(box.text(), QStringLiteral("橋"));

  // 日 and its stray selector stay two, as the encoder takes them.
  box.setText(units(u"日\uFE00"));
  select(1, 1);
  EXPECT_EQ(position(), 1);
  box.moveCursor(QTextCursor::End);
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), QStringLiteral("日"));

  box.setText(kept);
  box.selectAll();
  box.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("髙橋"));
}

// Lines "1" to "n" with CR LF breaks, as a section file gives them.
QString numberedLines(int n) {
  QStringList lines;
  for (int i = 1; i <= n; ++i) lines << QString::number(i);
  return lines.join(QStringLiteral("\r\n"));
}

const QString kSectionA = QStringLiteral("/document/A");
const QString kSectionB = QStringLiteral("/document/B");

// The place of the first character in view.
int firstInView(const EditorBox& box) {
  return box.cursorForPosition(QPoint(1, 1)).position();
}

// Typed and saved as the session saves at a switch: the text written, then
// marked as on disk. Returns what the file now holds.
QString typeAndSave(EditorBox& box, int at, const char* keys) {
  QTextCursor cursor(box.document());
  cursor.setPosition(at);
  box.setTextCursor(cursor);
  QTest::keyClicks(&box, keys);
  const QString saved = box.text();
  box.setModified(false);
  return saved;
}

// Back in a section, the writer finds the caret, the selection and the view
// as they left them, and with a typed change, its undo and redo; a font set
// meanwhile reaches the kept document.
TEST_F(EditorBoxTest, ASectionComesBackAsItWasLeft) {
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed and saved" : "only read");
    box.forgetSections();
    const QString loaded = numberedLines(300);
    box.openSection(kSectionA, loaded);
    const int line200 = box.document()->findBlockByNumber(199).position();
    const QString onDisk = typed ? typeAndSave(box, line200, "x") : loaded;
    select(line200 + 1, line200 - 3);
    box.verticalScrollBar()->setValue(180);
    const int top = firstInView(box);
    ASSERT_EQ(top, box.document()->findBlockByNumber(180).position());

    box.openSection(kSectionB, QStringLiteral("別の節"));
    EXPECT_EQ(box.text(), QStringLiteral("別の節"));
    EXPECT_EQ(box.textCursor().position(), 0);
    EXPECT_EQ(firstInView(box), 0);
    EXPECT_FALSE(box.document()->isUndoAvailable());
    QFont font = box.font();
    font.setPointSize(font.pointSize() + 3);
    box.setFont(font);

    box.openSection(kSectionA, onDisk);
    EXPECT_EQ(box.text(), onDisk);
    EXPECT_FALSE(box.isModified());
    EXPECT_EQ(box.textCursor().anchor(), line200 + 1);
    EXPECT_EQ(box.textCursor().position(), line200 - 3);
    EXPECT_EQ(firstInView(box), top);
    EXPECT_EQ(box.document()->defaultFont(), box.font());
    EXPECT_EQ(box.document()->isUndoAvailable(), typed);
    if (typed) {
      box.undo();
      EXPECT_EQ(box.text(), loaded);
      EXPECT_TRUE(box.isModified());
      box.redo();
      EXPECT_EQ(box.text(), onDisk);
      EXPECT_FALSE(box.isModified());
    }
    box.setFont(QFont());
  }
}

// What is kept belongs to the text the editor left in the file: when the
// file holds other text now, or the section was left with text that was not
// saved, it loads fresh, as a section never opened.
TEST_F(EditorBoxTest, ASectionWhoseTextChangedLoadsFresh) {
  const struct {
    const char* what;
    bool save;
    QString comesBackWith;
  } cases[] = {
      {"the file was changed meanwhile", true, QStringLiteral("置き換えた本文")},
      {"the section was left unsaved", false, numberedLines(50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    box.forgetSections();
    box.openSection(kSectionA, numberedLines(50));
    QTest::keyClicks(&box, "typed");
    if (c.save) {
      box.text();
      box.setModified(false);
    }
    box.openSection(kSectionB, QStringLiteral("別の節"));
    box.openSection(kSectionA, c.comesBackWith);
    EXPECT_EQ(box.text(), c.comesBackWith);
    EXPECT_EQ(box.textCursor().position(), 0);
    EXPECT_FALSE(box.document()->isUndoAvailable());
    EXPECT_FALSE(box.isModified());
  }
}

// setText is fresh text of no section, whichever document was shown; the
// section it replaced is kept as a switch keeps it. forgetSections lets go
// of every section.
TEST_F(EditorBoxTest, SetTextAndForgetSectionsDropWhatWasKept) {
  box.openSection(kSectionA, numberedLines(20));
  const QString saved = typeAndSave(box, 5, "x");
  box.openSection(kSectionB, QStringLiteral("別の節"));
  box.openSection(kSectionA, saved);
  ASSERT_TRUE(box.document()->isUndoAvailable());

  QSignalSpy undo(&box, &QPlainTextEdit::undoAvailable);
  box.setText(QStringLiteral("新しい文章"));
  EXPECT_EQ(box.text(), QStringLiteral("新しい文章"));
  EXPECT_FALSE(box.document()->isUndoAvailable());
  ASSERT_FALSE(undo.isEmpty());
  EXPECT_FALSE(undo.last().at(0).toBool());  // the Undo command follows
  EXPECT_EQ(box.textCursor().position(), 0);
  EXPECT_FALSE(box.isModified());
  box.undo();
  EXPECT_EQ(box.text(), QStringLiteral("新しい文章"));

  box.openSection(kSectionA, saved);
  EXPECT_TRUE(box.document()->isUndoAvailable());
  EXPECT_EQ(box.textCursor().position(), 6);

  box.openSection(kSectionB, QStringLiteral("別の節"));
  box.forgetSections();
  box.openSection(kSectionA, saved);
  EXPECT_EQ(box.text(), saved);
  EXPECT_FALSE(box.document()->isUndoAvailable());
  EXPECT_EQ(box.textCursor().position(), 0);
}

// The modification of the document shown is the editor's own signal, which
// the recovery copy watches, whichever section's document that is.
TEST_F(EditorBoxTest, ModificationIsSignalledInAKeptDocument) {
  box.openSection(kSectionA, QStringLiteral("本文"));
  const QString saved = typeAndSave(box, 2, "x");
  box.openSection(kSectionB, QStringLiteral("別の節"));
  box.openSection(kSectionA, saved);
  QSignalSpy modified(&box, &QPlainTextEdit::modificationChanged);
  QTest::keyClicks(&box, "y");
  box.text();
  box.setModified(false);
  ASSERT_EQ(modified.size(), 2);
  EXPECT_TRUE(modified[0].at(0).toBool());
  EXPECT_FALSE(modified[1].at(0).toBool());
}

// Text of no section, typed and then given up for a kept section: the
// editor holds nothing unsaved any more, and says so (the recovery copy
// goes by it).
TEST_F(EditorBoxTest, ASwapToAKeptDocumentSignalsTheChangeOfState) {
  box.openSection(kSectionA, QStringLiteral("本文"));
  const QString saved = typeAndSave(box, 2, "x");
  box.setText(QString());
  QTest::keyClicks(&box, "loose");
  ASSERT_TRUE(box.isModified());
  QSignalSpy modified(&box, &QPlainTextEdit::modificationChanged);
  box.openSection(kSectionA, saved);
  ASSERT_EQ(modified.size(), 1);
  EXPECT_FALSE(modified[0].at(0).toBool());
  EXPECT_FALSE(box.isModified());
}

// A kept document comes back with its marks, and marks what is typed into
// it after; a section without any has none.
TEST_F(EditorBoxTest, AKeptDocumentKeepsItsMarks) {
  box.openSection(kSectionA, units(u"前\xDCEB\r\n後"));
  const QString saved = typeAndSave(box, 0, "x");
  box.openSection(kSectionB, QStringLiteral("別の節"));
  EXPECT_TRUE(box.document()->firstBlock().layout()->formats().isEmpty());
  // Marks that come in by typing go with their document too.
  box.moveCursor(QTextCursor::End);
  typeKeys(&box, QStringLiteral("\u00E9"));
  QApplication::processEvents();
  const QString typedIn = box.text();
  box.setModified(false);

  box.openSection(kSectionA, saved);
  EXPECT_GT(markedPixels(shot(), characterRect(box, 2).adjusted(-1, 0, 1, 0)), 0);  // at once
  box.openSection(kSectionB, typedIn);
  EXPECT_EQ(underlined(box.document()->firstBlock()), QList<int>{3});
  typeKeys(&box, QStringLiteral("\u00E9"));
  QApplication::processEvents();
  EXPECT_EQ(underlined(box.document()->firstBlock()), (QList<int>{3, 4}));
}

// The top of the line at position in the viewport.
int lineTop(const EditorBox& box, int position) {
  QTextCursor cursor(box.document());
  cursor.setPosition(position);
  return box.cursorRect(cursor).top();
}

// Spacing sets lines apart, wrapped or not, without touching the text; the
// caret, a click and the selection follow the lines where they now stand.
TEST_F(EditorBoxTest, LineSpacingSetsTheLinesApart) {
  box.setText(QString(80, u'あ') + QStringLiteral("\r\nい"));
  lineTop(box, box.document()->characterCount() - 1);  // laid out
  const QTextLayout* first = box.document()->firstBlock().layout();
  ASSERT_GE(first->lineCount(), 2);
  const int second = first->lineAt(1).textStart();
  const int lastOfFirst = first->lineAt(first->lineCount() - 1).textStart();
  const int nextBlock = box.document()->lastBlock().position();
  const int single = lineTop(box, second) - lineTop(box, 0);
  ASSERT_GT(single, 0);

  box.setLineSpacing(1.5);
  EXPECT_NEAR(lineTop(box, second) - lineTop(box, 0), 1.5 * single, 1.0);               // wrapped lines of a paragraph
  EXPECT_NEAR(lineTop(box, nextBlock) - lineTop(box, lastOfFirst), 1.5 * single, 1.0);  // one paragraph to the next
  EXPECT_FALSE(box.document()->isUndoAvailable());
  EXPECT_FALSE(box.isModified());
  EXPECT_EQ(box.text(), QString(80, u'あ') + QStringLiteral("\r\nい"));

  // The middle of the second line, and the space just above it, land in
  // that line at the character pointed at.
  QTextCursor at(box.document());
  at.setPosition(second + 3);
  const QRect fourth = box.cursorRect(at);
  const int x = fourth.left() + 2;
  EXPECT_EQ(box.cursorForPosition(QPoint(x, fourth.center().y())).position(), second + 3);
  QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, fourth.top() - 1));
  EXPECT_EQ(box.textCursor().position(), second + 3);

  // A selection over two lines is painted between them as well.
  select(2, second + 2);
  const QImage image = shot();
  const QColor highlight =
      box.palette().color(box.hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
  at.setPosition(3);
  const QRect inFirst = box.cursorRect(at);
  ASSERT_LT(inFirst.bottom() + 2, fourth.top());
  EXPECT_EQ(image.pixelColor(inFirst.left() + 2, (inFirst.bottom() + fourth.top()) / 2), highlight);

  box.setLineSpacing(1.0);
  EXPECT_EQ(lineTop(box, second) - lineTop(box, 0), single);
}

// Moving down line by line and page by page, the caret stays in view.
TEST_F(EditorBoxTest, TheCaretStaysInViewBetweenSpacedLines) {
  box.setText(numberedLines(200));
  box.setLineSpacing(2.0);
  auto inView = [&] {
    const QRect caret = box.cursorRect();
    return caret.top() >= 0 && caret.bottom() < box.viewport()->height();
  };
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(&box, Qt::Key_Down);
    ASSERT_TRUE(inView()) << i;
  }
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(&box, Qt::Key_PageDown);
    ASSERT_TRUE(inView()) << i;
  }
  EXPECT_GT(box.textCursor().blockNumber(), 40);
  box.moveCursor(QTextCursor::Start);
  EXPECT_TRUE(inView());
  EXPECT_EQ(firstInView(box), 0);
}

// A document kept while the spacing changed comes back spaced like the rest.
TEST_F(EditorBoxTest, AKeptDocumentTakesTheSpacingSetMeanwhile) {
  box.openSection(kSectionA, numberedLines(5));
  const QString saved = typeAndSave(box, 0, "x");
  const int single = lineTop(box, box.document()->findBlockByNumber(1).position()) - lineTop(box, 0);
  box.openSection(kSectionB, QStringLiteral("別の節"));
  box.setLineSpacing(2.0);
  box.openSection(kSectionA, saved);
  EXPECT_NEAR(lineTop(box, box.document()->findBlockByNumber(1).position()) - lineTop(box, 0), 2 * single, 1.0);
  box.setLineSpacing(1.0);
}

// The column holds exactly its number of full-width characters a line and
// stands in the middle, between margins of the Base colour; narrower, the
// editor keeps the margins and the text takes the rest.
TEST_F(EditorBoxTest, TheTextColumnIsCentredBetweenMargins) {
  QPalette palette = box.palette();
  palette.setColor(QPalette::Base, QColor(0x20, 0x30, 0x40));
  box.setPalette(palette);
  box.resize(1000, 300);
  box.setText(QString(100, u'あ') + QStringLiteral("\r\n") + numberedLines(100));
  const qreal em = QFontMetricsF(box.font(), box.viewport()).horizontalAdvance(u'あ');
  auto leftMargin = [&] { return box.viewport()->geometry().left() - box.contentsRect().left(); };
  auto rightMargin = [&] {
    return box.verticalScrollBar()->mapTo(&box, QPoint()).x() - box.viewport()->geometry().right() - 1;
  };
  auto firstLine = [&] {
    const QTextBlock block = box.document()->firstBlock();
    box.document()->documentLayout()->blockBoundingRect(block);  // laid out at the width it has now
    return block.layout()->lineAt(0).textLength();
  };

  box.setTextColumn(2, 40);
  EXPECT_EQ(firstLine(), 40);
  EXPECT_NEAR(leftMargin(), rightMargin(), 1);
  EXPECT_GT(leftMargin(), 2 * em);
  QFont font = box.font();
  font.setPointSize(font.pointSize() + 4);
  box.setFont(font);
  EXPECT_EQ(firstLine(), 40);
  EXPECT_NEAR(leftMargin(), rightMargin(), 1);
  box.setFont(QFont());

  const QImage whole = box.grab().toImage();
  EXPECT_EQ(whole.pixelColor(box.contentsRect().left() + 3, 150), QColor(0x20, 0x30, 0x40));

  // The wheel over a margin scrolls the text.
  const QPointF inMargin(box.contentsRect().left() + 3, 150);
  QWheelEvent wheel(inMargin, box.mapToGlobal(inMargin), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&box, &wheel);
  EXPECT_GT(box.verticalScrollBar()->value(), 0);

  box.resize(400, 300);
  const int side = qRound(2 * QFontMetricsF(box.font(), box.viewport()).horizontalAdvance(u'あ'));
  EXPECT_EQ(leftMargin(), side);
  EXPECT_EQ(rightMargin(), side);
  EXPECT_LT(firstLine(), 40);

  box.setTextColumn(0, 0);
  EXPECT_EQ(leftMargin(), 0);
  EXPECT_EQ(rightMargin(), 0);
}

// The main window sets its page before it shows: the column takes effect
// only when Qt lays the hidden editor out at the show, and the text wraps in
// it from the first section on, however the editor was sized meanwhile and
// whether the section came before the show or after it.
TEST(HiddenEditorBoxTest, TheColumnSetBeforeTheShowHoldsTheFirstSection) {
  const QString text(200, u'あ');
  const struct {
    const char* name;
    std::function<void(QWidget& window, EditorBox& box)> beforeShow;
    bool openedHidden;
  } cases[] = {
      {"sized after the column",
       [](QWidget&, EditorBox& box) {
         box.setTextColumn(1, 20);
         box.resize(900, 300);
       },
       false},
      {"sized before the column",
       [](QWidget&, EditorBox& box) {
         box.resize(900, 300);
         box.setTextColumn(1, 20);
       },
       false},
      {"never sized again", [](QWidget&, EditorBox& box) { box.setTextColumn(1, 20); }, false},
      {"section opened hidden",
       [](QWidget&, EditorBox& box) {
         box.setTextColumn(1, 20);
         box.resize(900, 300);
       },
       true},
      {"hidden again and sized",
       [](QWidget& window, EditorBox& box) {
         window.show();
         box.setTextColumn(1, 20);
         window.hide();
         box.resize(900, 300);
       },
       false},
  };
  for (const auto& c : cases) {
    QWidget window;
    window.resize(1000, 400);
    auto* box = new EditorBox(&window);
    box->resize(400, 300);
    c.beforeShow(window, *box);
    if (c.openedHidden) box->openSection(kSectionA, text);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.name;
    if (!c.openedHidden) box->openSection(kSectionA, text);
    const QTextBlock block = box->document()->firstBlock();
    box->document()->documentLayout()->blockBoundingRect(block);  // laid out at the width it has now
    QList<int> lengths;
    for (int i = 0; i < block.layout()->lineCount(); ++i) lengths << block.layout()->lineAt(i).textLength();
    EXPECT_EQ(lengths, QList<int>(10, 20)) << c.name;
    // Qt wraps at the viewport's width less the document's margin on either
    // side.
    EXPECT_EQ(block.layout()->lineAt(0).width() + 2 * box->document()->documentMargin(), box->viewport()->width())
        << c.name;
  }
}

// Typewriter mode keeps the caret's line in the middle while moving and
// typing, down to the last line.
TEST_F(EditorBoxTest, TheTypewriterKeepsTheCaretInTheMiddle) {
  box.setText(numberedLines(200));
  box.setTypewriter(true);
  auto offMiddle = [&] { return box.cursorRect().center().y() - box.viewport()->height() / 2; };
  const int line = box.cursorRect().height();
  for (int i = 0; i < 60; ++i) QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_LE(std::abs(offMiddle()), line);
  QTest::keyClicks(&box, "typed");
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_LE(std::abs(offMiddle()), line);
  box.moveCursor(QTextCursor::End);
  EXPECT_LE(std::abs(offMiddle()), line);
  box.setTypewriter(false);
}

}  // namespace
