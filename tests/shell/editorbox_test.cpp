// The editor with sections that hold bytes that are not code page 932 and
// duplicate codes: shown, kept while typing, and kept through the clipboard
// within the program.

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
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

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

}  // namespace
