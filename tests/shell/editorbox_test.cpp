// The editor with sections that hold bytes that are not code page 932 and
// duplicate codes: shown, kept while typing, and kept through the clipboard
// within the program.

#include "editorbox.h"
#include "cp932.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

#include <gtest/gtest.h>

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
  EXPECT_FALSE(Cp932::canEncode(box.text()));
}

}  // namespace
