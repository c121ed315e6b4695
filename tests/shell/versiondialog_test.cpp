/*
 * Tests the version dialog (VersionManager), the certificate dialog (EasterEgg) and the
 * showVersionDialog command that opens one and then possibly the other. The tests check fixed
 * tool-window flags and sizes, label places and texts, fonts, and whether texts fit their labels.
 * They also check the invisible hidden spot, the one-pixel lines, focus and keys, and which clicks
 * close the dialog. Helpers find named children, swap the application font for a test's length,
 * click through the window system and recompute the centred place. Tests that need a shown dialog
 * run exec() inside answerModal or answerModals and act on each modal window through callbacks,
 * given in the order the windows appear.
 */
#include "versiondialog.h"

#include "centreonscreen.h"
#include "japanesefont.h"
#include "modal.h"
#include "twips.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Finds a dialog's child of type T by object name. A missing child is a non-fatal failure that
// names the control, and the function then returns null, so callers either ASSERT on the result or
// skip with continue.
template <typename T = QWidget>
T* control(const QWidget& dialog, const char* name) {
  auto* widget = dialog.findChild<T*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << "no control " << name;
  return widget;
}

// The program's faces, as main() sets them, for the length of a test; the
// test runner's own font afterwards.
class ProgramFont {
public:
  // The member initialiser saves the runner's font before it is changed. The copy keeps its size
  // and other attributes, so only the family list differs while the object lives.
  ProgramFont() : saved_(QApplication::font()) {
    QFont font = saved_;
    font.setFamilies(japaneseFontFamilies());
    QApplication::setFont(font);
  }
  // Restoring in the destructor puts the runner's font back even when an ASSERT ends the test
  // early.
  ~ProgramFont() { QApplication::setFont(saved_); }
  // Copying is deleted because a copy's destructor would restore the saved font a second time,
  // perhaps over another ProgramFont's change.
  ProgramFont(const ProgramFont&) = delete;
  ProgramFont& operator=(const ProgramFont&) = delete;

private:
  QFont saved_;
};

// A click as the user makes it: through the window system, at a point of
// the window's inner area, reaching whichever control lies there.
void clickAt(QWidget* window, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
  // Sending the click to the QWindow rather than to a widget makes Qt deliver it to whatever
  // widget covers the point. The point is in the window's inner coordinates.
  QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, point);
  // Handles the events the click causes, such as the dialog closing, so the caller can read
  // isVisible() straight afterwards.
  QCoreApplication::processEvents();
}

// Where CentreOnScreen puts the outer top-left of a window of this outer
// size on the primary screen.
QPoint centredOnScreen(QSize outer) {
  // Converts both sizes to twips so the same centredWindowPlace computation as the dialogs' is
  // used. Its pixel result is then offset by the screen's top-left, which need not be 0,0.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSizeF screenTwips(pixelsToTwips(screen.width()), pixelsToTwips(screen.height()));
  const QSizeF windowTwips(pixelsToTwips(outer.width()), pixelsToTwips(outer.height()));
  return screen.topLeft() + centredWindowPlace(screenTwips, windowTwips).pixels;
}

// Every window this command may leave behind: none, once it has returned.
int leftOverDialogs() {
  // Counts top-level widgets of either dialog class; qobject_cast gives null for any other widget.
  // QApplication lists hidden top-level widgets too, so a zero means both dialogs were destroyed,
  // not merely closed.
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    count += qobject_cast<VersionManager*>(w) != nullptr || qobject_cast<EasterEgg*>(w) != nullptr;
  return count;
}

// name is both the trace label and the expected objectName, make builds a fresh dialog, caption is
// the expected window title and size the fixed inner size.
struct DialogKind {
  const char* name;
  std::function<std::unique_ptr<QDialog>()> make;
  QString caption;
  QSize size;  // inner, in pixels
};

// Shared by every test that loops over both dialogs. Each test calls make() again, so no state
// carries from one case to the next.
const DialogKind kVersion{"VersionManager", [] { return std::make_unique<VersionManager>(); },
                          QStringLiteral("VersionManager"), QSize(354, 173)};
const DialogKind kCertificate{"EasterEgg", [] { return std::make_unique<EasterEgg>(); }, QStringLiteral("制作者証明書"),
                              QSize(276, 211)};

TEST(VersionAndCertificateDialogs, AreFixedSizeToolWindowsWithOnlyACloseBox) {
  // Each pass owns its dialog through the unique_ptr, and the dialog is destroyed at the end of
  // that pass.
  for (const DialogKind& kind : {kVersion, kCertificate}) {
    SCOPED_TRACE(kind.name);
    const auto dialog = kind.make();
    EXPECT_EQ(dialog->objectName(), QLatin1String(kind.name));
    EXPECT_EQ(dialog->windowTitle(), kind.caption);
    // A tool window has the small caption and no taskbar button.
    EXPECT_EQ(dialog->windowType(), Qt::Tool);
    for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowCloseButtonHint})
      EXPECT_TRUE(dialog->windowFlags().testFlag(hint)) << "hint " << std::hex << hint;
    for (Qt::WindowType hint : {Qt::FramelessWindowHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                Qt::WindowContextHelpButtonHint})
      EXPECT_FALSE(dialog->windowFlags().testFlag(hint)) << "hint " << std::hex << hint;
    // Size, minimum and maximum all equal to the design size means the dialog cannot be resized.
    // Comparing formatted text prints both sides readably on failure.
    EXPECT_EQ(text(dialog->size()), text(kind.size));
    EXPECT_EQ(text(dialog->minimumSize()), text(kind.size));
    EXPECT_EQ(text(dialog->maximumSize()), text(kind.size));
    // The default window colours: nothing of its own.
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_SetPalette));
    EXPECT_TRUE(dialog->styleSheet().isEmpty());
  }
}

// Pairs a control's object name with its expected geometry. For example, 5295 twips across divided
// by 15 gives the 353-pixel width of the full-width labels.
struct Place {
  const char* name;
  QRect rect;  // in pixels: the design's twips divided by 15
};

TEST(VersionDialog, ShowsItsTextsCentredAtTheirPlaces) {
  const struct {
    Place place;
    QString text;
  } labels[] = {
      {{"Label1", {0, 8, 353, 17}}, QStringLiteral("カルネア")},
      {{"Label5", {128, 56, 89, 17}}, QStringLiteral("\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D情報")},
      {{"Label6", {0, 72, 353, 17}}, QStringLiteral("(Version  2.0.4)")},
      {{"Label4", {128, 104, 97, 17}}, QStringLiteral("著作権について")},
      // The rights line and the rights statement are checked below.
      {{"Label2", {0, 24, 353, 17}}, QString()},
      {{"Label3", {0, 120, 353, 17}}, QString()},
  };
  VersionManager dialog;
  for (const auto& c : labels) {
    SCOPED_TRACE(c.place.name);
    auto* label = control<QLabel>(dialog, c.place.name);
    // control() has already recorded the failure. The continue checks the remaining labels instead
    // of dereferencing null.
    if (!label) continue;
    EXPECT_EQ(text(label->geometry()), text(c.place.rect));
    // A null QString marks a label whose text is checked by content further down. isNull tells it
    // apart from a label expected to be empty.
    if (!c.text.isNull()) {
      EXPECT_EQ(label->text(), c.text);
    }
    // Masking with AlignHorizontal_Mask drops the vertical bits, so only the horizontal centring
    // is compared.
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(label->wordWrap());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }

  // The maker is the project itself, never an invented person.
  const QString rights = control<QLabel>(dialog, "Label2")->text();
  // The rights line must name the project team and, per the pattern below, carry a year.
  EXPECT_TRUE(rights.contains(QStringLiteral("カルネア開発チーム"))) << rights.toStdString();
  // \b20\d\d\b needs a standalone four-digit number starting with 20; "2024" matches, but "12024"
  // does not.
  EXPECT_TRUE(rights.contains(QRegularExpression(QStringLiteral("\\b20\\d\\d\\b"))))
      << "no year: " << rights.toStdString();
  const QString statement = control<QLabel>(dialog, "Label3")->text();
  EXPECT_TRUE(statement.contains(QStringLiteral("カルネア開発チーム"))) << statement.toStdString();
  EXPECT_TRUE(statement.contains(QStringLiteral("著作権"))) << statement.toStdString();

  auto* button = control<QPushButton>(dialog, "Command1");
  // Fatal here because the lines below dereference the button.
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("確認"));
  // The geometry text reads x,y then width x height: the button spans x 136 to 216 and y 144 to
  // 168.
  EXPECT_EQ(text(button->geometry()), "136,144 81x25");

  auto* line = control<QFrame>(dialog, "Line1");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->frameShape(), QFrame::HLine);
  // The rule runs from x 8 to 343 on row 96, the same end pixels that the line-colour test probes.
  EXPECT_EQ(text(line->geometry()), "8,96 336x1");
}

TEST(CertificateDialog, ShowsJapaneseOnTheLeftAndEnglishOnTheRight) {
  // Labels keep their design's left edge and width. A label whose text
  // needs more room in the face at hand grows downwards and pushes those
  // below it down, but in the program's faces everything stays above the
  // rule.
  const struct {
    Place place;
    bool wraps;
    Qt::Alignment alignment;
  } labels[] = {
      {{"Label1", {8, 8, 121, 33}}, false, Qt::AlignHCenter}, {{"Label2", {8, 48, 121, 41}}, true, Qt::AlignLeft},
      {{"Label3", {8, 96, 121, 17}}, true, Qt::AlignLeft},    {{"Label4", {8, 120, 121, 49}}, true, Qt::AlignLeft},
      {{"Label5", {144, 8, 129, 33}}, false, Qt::AlignLeft},  {{"Label6", {144, 40, 129, 41}}, true, Qt::AlignLeft},
      {{"Label7", {144, 88, 129, 25}}, true, Qt::AlignLeft},  {{"Label8", {144, 120, 133, 49}}, true, Qt::AlignLeft},
  };
  // Declared before the dialog, so the dialog lays itself out in the program's faces. The dialog
  // is destroyed first, and then the runner's font returns.
  const ProgramFont programFont;
  EasterEgg dialog;
  auto* divider = control<QFrame>(dialog, "Line1");
  auto* rule = control<QFrame>(dialog, "Line2");
  auto* button = control<QPushButton>(dialog, "Command1");
  // One fatal check covers all three because every check below uses them.
  ASSERT_TRUE(divider && rule && button);
  EXPECT_EQ(divider->frameShape(), QFrame::VLine);
  // The divider is column 136, rows 8 to 167. Labels must keep off this column on one side or the
  // other.
  EXPECT_EQ(text(divider->geometry()), "136,8 1x160");
  EXPECT_EQ(rule->frameShape(), QFrame::HLine);
  // The rule is row 172, from x 7 to 267. Every label's last row must lie above it, and the button
  // must lie below it.
  EXPECT_EQ(text(rule->geometry()), "7,172 261x1");
  EXPECT_EQ(button->text(), QStringLiteral("確認 ｜Close"));
  EXPECT_EQ(text(button->geometry()), "71,179 133x27");
  EXPECT_GT(button->y(), rule->y());

  // Matches any hiragana or katakana (U+3040 to U+30FF) or CJK unified ideograph (U+4E00 to
  // U+9FFF). One such character is enough for a text to count as Japanese.
  const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
  for (const auto& c : labels) {
    SCOPED_TRACE(c.place.name);
    auto* label = control<QLabel>(dialog, c.place.name);
    if (!label) continue;
    const QRect r = label->geometry();
    // Left edge and width are exact, but top and height are only lower bounds, since a label may
    // grow and be pushed down.
    EXPECT_EQ(r.left(), c.place.rect.left());
    EXPECT_EQ(r.width(), c.place.rect.width());
    EXPECT_GE(r.top(), c.place.rect.top());
    EXPECT_GE(r.height(), c.place.rect.height());
    EXPECT_EQ(label->wordWrap(), c.wraps);
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.alignment);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Every text lies beside the divider and above the rule.
    const bool leftColumn = r.left() < divider->x();
    // QRect::right() is left + width − 1, so right() < divider x means no pixel of a left-column
    // label reaches the divider's column.
    EXPECT_TRUE(leftColumn ? r.right() < divider->x() : r.left() > divider->x());
    EXPECT_LT(r.bottom(), rule->y());
    // A left-column label must contain Japanese and a right-column label must not, so text placed
    // in the wrong column fails here.
    EXPECT_EQ(label->text().contains(japanese), leftColumn) << label->text().toStdString();
    // Labels overlap no more than their design places do (Label5 and
    // Label6 share one row of pixels).
    for (const auto& other : labels) {
      // Skips the entry itself by address, since a label fully overlaps its own place.
      if (&other == &c) continue;
      const QLabel* otherLabel = control<QLabel>(dialog, other.place.name);
      if (!otherLabel) continue;
      // Labels in different columns do not overlap across, so their design intersection is empty,
      // with height 0, and they may share no pixel. Within a column, only Label5 (rows 8 to 40)
      // and Label6 (from row 40) share a row, which allows an overlap of 1.
      EXPECT_LE(r.intersected(otherLabel->geometry()).height(), c.place.rect.intersected(other.place.rect).height())
          << "over " << other.place.name;
    }
  }

  // The texts left open name the project itself, and where an address
  // would be they tell where its source and README are.
  const auto textOf = [&](const char* name) {
    const QLabel* label = control<QLabel>(dialog, name);
    return label ? label->text() : QString();
  };
  EXPECT_EQ(textOf("Label1"), QStringLiteral("証明書"));
  EXPECT_TRUE(textOf("Label2").contains(QStringLiteral("カルネア開発チームが開発"))) << textOf("Label2").toStdString();
  EXPECT_EQ(textOf("Label3"), QStringLiteral("開発責任者：カルネア開発チーム"));
  EXPECT_EQ(textOf("Label5"), QStringLiteral("Certification"));
  EXPECT_TRUE(textOf("Label6").contains(QStringLiteral("produced by the Carnea developers")))
      << textOf("Label6").toStdString();
  const QString developer = textOf("Label7");
  // The anchors make the pattern cover the whole text, and " +" allows one or more spaces after
  // the colon.
  EXPECT_TRUE(developer.contains(QRegularExpression(QStringLiteral("^Main Developer: +the Carnea developers$"))))
      << developer.toStdString();
  for (const char* name : {"Label4", "Label8"}) {
    EXPECT_TRUE(textOf(name).contains(QStringLiteral("README.md"))) << name;
    // Both address-place texts must point to the README and must not carry the 〒 postal mark.
    EXPECT_FALSE(textOf(name).contains(QStringLiteral("〒"))) << name;
  }
  EXPECT_TRUE(textOf("Label4").contains(QStringLiteral("ソースコード")));
  EXPECT_TRUE(textOf("Label8").contains(QStringLiteral("source code")));
}

TEST(CertificateDialog, HeadingsUseTheJapaneseFaceAndTheOtherTextsTheWindowsFont) {
  // Whether any installed family supports Japanese; when none does, the check on the resolved
  // family is skipped.
  const bool japaneseFontInstalled = !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
  EasterEgg dialog;
  const struct {
    const char* name;
    double points;
    bool italic;
  } headings[] = {{"Label1", 24, false}, {"Label5", 18, true}};
  for (const auto& c : headings) {
    SCOPED_TRACE(c.name);
    auto* label = control<QLabel>(dialog, c.name);
    if (!label) continue;
    const QFont font = label->font();
    // families() returns the requested list, so this holds whether or not the face is installed.
    // QFontInfo below reports the face actually matched.
    EXPECT_EQ(font.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(font.italic(), c.italic);
    // The design's size unless that would cut the heading off in the face
    // at hand; never larger.
    const auto inkWidth = [&](const QFont& f) {
      const QFontMetrics metrics(f);
      const QRect ink = metrics.boundingRect(label->text());
      return std::max(metrics.horizontalAdvance(label->text()), ink.x() + ink.width());
    };
    QFont designed = font;
    designed.setPointSizeF(c.points);
    // If the heading fits at its design size, the size must be exactly that; otherwise it must be
    // smaller, and never larger.
    if (inkWidth(designed) <= label->width())
      EXPECT_DOUBLE_EQ(font.pointSizeF(), c.points);
    else
      EXPECT_LT(font.pointSizeF(), c.points);
    // Whichever size was chosen, the text must fit within the label's width.
    EXPECT_LE(inkWidth(font), label->width());
    if (japaneseFontInstalled) {
      const QString family = QFontInfo(font).family();
      EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) << family.toStdString();
    }
  }
  for (const char* name : {"Label2", "Label3", "Label4", "Label6", "Label7", "Label8", "Command1"})
    EXPECT_FALSE(control(dialog, name)->testAttribute(Qt::WA_SetFont)) << name;
}

// The program's faces, and the test runner's own font as a stand-in for a
// system without them.
void expectEveryTextFitsItsLabel() {
  // Built inside the function so that both dialogs lay out with the font in effect at the call.
  VersionManager version;
  EasterEgg certificate;
  for (const QDialog* dialog : std::initializer_list<const QDialog*>{&version, &certificate}) {
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      SCOPED_TRACE(dialog->objectName().toStdString() + " " + label->objectName().toStdString());
      // A label grows downwards when its text needs more room, never out of
      // the window.
      EXPECT_LE(label->geometry().bottom(), dialog->rect().bottom()) << text(label->geometry());
      if (label->wordWrap()) {
        // heightForWidth at the current width is the height the wrapped text needs, and it must
        // not exceed the label's height.
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
      } else {
        const QFontMetrics metrics(label->font());
        // A non-wrapping label shows one line, so both the line's advance and its height must fit.
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
        EXPECT_LE(metrics.height(), label->height());
      }
    }
  }
}

TEST(VersionAndCertificateDialogs, EveryTextFitsItsLabel) {
  {
    // The block scope ends this trace before the program's-font run adds its own.
    SCOPED_TRACE("test runner's font");
    expectEveryTextFitsItsLabel();
  }
  SCOPED_TRACE("program's font");
  // From here to the end of the test, the application font uses the program's faces.
  const ProgramFont programFont;
  expectEveryTextFitsItsLabel();
}

TEST(VersionDialog, HiddenSpotIsAnEmptySquareInTheBottomLeftCorner) {
  VersionManager dialog;
  auto* spot = control<QLabel>(dialog, "Label7");
  ASSERT_NE(spot, nullptr);
  // At 0,156, 17x17, the spot covers x 0 to 16 and y 156 to 172. Its last row, 172, is the
  // dialog's last row, since the height is 173.
  EXPECT_EQ(text(spot->geometry()), "0,156 17x17");
  EXPECT_EQ(spot->geometry().bottom() + 1, dialog.height());
  EXPECT_TRUE(spot->text().isEmpty());
  EXPECT_TRUE(spot->pixmap().isNull());
  EXPECT_EQ(spot->frameShape(), QFrame::NoFrame);
  EXPECT_FALSE(spot->autoFillBackground());
  EXPECT_FALSE(spot->testAttribute(Qt::WA_SetPalette));
  // Neither its own cursor nor a changed shape: nothing hints at the spot when the pointer passes
  // over it.
  EXPECT_FALSE(spot->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(spot->cursor().shape(), Qt::ArrowCursor);
  // Present, or it could not be clicked; only nothing of it is seen.
  EXPECT_TRUE(spot->isVisibleTo(&dialog));
  // childAt must return the spot itself, so no other widget covers its centre and takes the click.
  EXPECT_EQ(dialog.childAt(spot->geometry().center()), spot);

  // Renders the dialog into an image and counts every pixel of the spot's rectangle that differs
  // from the palette's window colour.
  const QImage shot = dialog.grab().toImage();
  const QColor background = dialog.palette().color(QPalette::Window);
  int other = 0;
  for (int y = spot->y(); y <= spot->geometry().bottom(); ++y)
    for (int x = spot->x(); x <= spot->geometry().right(); ++x) other += shot.pixelColor(x, y) != background;
  EXPECT_EQ(other, 0) << "pixels of the spot that differ from the window";
}

TEST(VersionAndCertificateDialogs, LinesAreOnePixelInTheTextColour) {
  VersionManager version;
  EasterEgg certificate;
  const struct {
    QDialog* dialog;
    const char* name;
    QPoint first, last;  // the line's end pixels
    // The pixels one step beyond each end, which must show the background.
    QPoint before, after;
  } lines[] = {
      {&version, "Line1", {8, 96}, {343, 96}, {7, 96}, {344, 96}},
      {&certificate, "Line1", {136, 8}, {136, 167}, {136, 7}, {136, 168}},
      {&certificate, "Line2", {7, 172}, {267, 172}, {6, 172}, {268, 172}},
  };
  // The midpoint is rounded: for example, (8,96) + (343,96) = (351,192), and halving with QPoint's
  // rounding gives (176,96).
  for (const auto& c : lines) {
    SCOPED_TRACE(c.dialog->objectName().toStdString() + " " + c.name);
    const QImage shot = c.dialog->grab().toImage();
    const QColor ink = c.dialog->palette().color(QPalette::WindowText);
    const QColor background = c.dialog->palette().color(QPalette::Window);
    EXPECT_EQ(shot.pixelColor(c.first), ink);
    EXPECT_EQ(shot.pixelColor((c.first + c.last) / 2), ink);
    EXPECT_EQ(shot.pixelColor(c.last), ink);
    EXPECT_EQ(shot.pixelColor(c.before), background);
    EXPECT_EQ(shot.pixelColor(c.after), background);
    // One pixel across.
    const QPoint across = c.first.y() == c.last.y() ? QPoint(0, 1) : QPoint(1, 0);
    EXPECT_EQ(shot.pixelColor((c.first + c.last) / 2 + across), background);
    EXPECT_EQ(shot.pixelColor((c.first + c.last) / 2 - across), background);
  }
}

TEST(VersionAndCertificateDialogs, OnlyTheButtonTakesTheFocusAndItIsNeitherDefaultNorCancel) {
  for (const DialogKind& kind : {kVersion, kCertificate}) {
    SCOPED_TRACE(kind.name);
    const auto dialog = kind.make();
    auto* button = control<QPushButton>(*dialog, "Command1");
    ASSERT_NE(button, nullptr);
    // findChildren reaches every descendant, labels and lines included. Each must be NoFocus so
    // the button is the only place focus can go.
    for (const QWidget* widget : dialog->findChildren<QWidget*>())
      if (widget != button) {
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << widget->objectName().toStdString();
      }
    EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    // Neither flag is set, so the dialog has no default button for Enter to press.
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());

    QWidget* focused = nullptr;
    // The first lambda shows the dialog modally. The second runs while it is shown, reads the
    // focused widget and then closes the dialog so exec() can return.
    answerModal([&] { dialog->exec(); },
                [&](QWidget* modal) {
                  focused = modal->focusWidget();
                  modal->close();
                });
    EXPECT_EQ(focused, button);
  }
}

struct KeyCase {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool closes;
  const char* name;
};

TEST(VersionAndCertificateDialogs, EnterAndSpaceOnTheButtonCloseButEscapeDoesNot) {
  const KeyCase keys[] = {
      {Qt::Key_Escape, Qt::NoModifier, false, "Escape"},
      {Qt::Key_Return, Qt::NoModifier, true, "Return"},
      {Qt::Key_Enter, Qt::KeypadModifier, true, "keypad Enter"},
      {Qt::Key_Space, Qt::NoModifier, true, "Space"},
      {Qt::Key_A, Qt::NoModifier, false, "a letter"},
  };
  for (const DialogKind& kind : {kVersion, kCertificate}) {
    for (const KeyCase& k : keys) {
      // The std::string is needed because two C strings cannot be joined with +.
      SCOPED_TRACE(std::string(kind.name) + ", " + k.name);
      // A fresh dialog for every key, so a close caused by an earlier key cannot affect the next
      // case.
      const auto dialog = kind.make();
      bool closed = false;
      answerModal([&] { dialog->exec(); },
                  [&](QWidget* modal) {
                    // Keys go where the window system sends them: to the
                    // focused control, from there up to the dialog.
                    QTest::keyClick(modal->focusWidget(), k.key, k.modifiers);
                    QCoreApplication::processEvents();
                    // The dialog counts as closed when it is no longer visible after the key's
                    // events are handled.
                    closed = !modal->isVisible();
                    // A dialog the key left open is closed here; otherwise exec() would never
                    // return.
                    if (!closed) modal->close();
                  });
      EXPECT_EQ(closed, k.closes);
      // dynamic_cast is null for the certificate. For the version dialog, no key may count as a
      // click on the hidden spot.
      if (auto* version = dynamic_cast<VersionManager*>(dialog.get())) {
        EXPECT_FALSE(version->hiddenSpotClicked());
      }
    }
  }
}

// The point is in window coordinates. hiddenSpot is whether the click should close the dialog and
// be recorded as a spot click.
struct ClickCase {
  const char* name;
  QPoint point;  // in the dialog's inner area
  Qt::MouseButton button;
  bool hiddenSpot;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << c.name;
}

class VersionDialogClick : public ::testing::TestWithParam<ClickCase> {};

// The cases probe the spot's corners, (16,156) and (0,172), the first pixels just outside it,
// (17,164) and (8,155), a right-button click on it, and points on every other control.
TEST_P(VersionDialogClick, OnlyALeftClickOnTheHiddenSpotClosesTheDialogForTheCertificate) {
  const ClickCase& c = GetParam();
  VersionManager dialog;
  bool closed = false;
  answerModal([&] { dialog.exec(); },
              [&](QWidget* modal) {
                // The click goes through the window system, so it reaches whichever widget lies at
                // the point.
                clickAt(modal, c.point, c.button);
                closed = !modal->isVisible();
                if (!closed) modal->close();
              });
  EXPECT_EQ(closed, c.hiddenSpot);
  // A closed dialog and the recorded spot click must go together: both for the spot, neither
  // anywhere else.
  EXPECT_EQ(dialog.hiddenSpotClicked(), c.hiddenSpot);
}

// The spot covers x 0..16 and y 156..172 of the 354 × 173 inner area.
INSTANTIATE_TEST_SUITE_P(VersionDialog, VersionDialogClick,
                         ::testing::Values(ClickCase{"SpotCentre", {8, 164}, Qt::LeftButton, true},
                                           ClickCase{"SpotTopRight", {16, 156}, Qt::LeftButton, true},
                                           ClickCase{"SpotBottomLeft", {0, 172}, Qt::LeftButton, true},
                                           ClickCase{"JustRightOfSpot", {17, 164}, Qt::LeftButton, false},
                                           ClickCase{"JustAboveSpot", {8, 155}, Qt::LeftButton, false},
                                           ClickCase{"SpotRightButton", {8, 164}, Qt::RightButton, false},
                                           ClickCase{"Label1", {176, 16}, Qt::LeftButton, false},
                                           ClickCase{"Label2", {176, 32}, Qt::LeftButton, false},
                                           ClickCase{"Label5", {172, 64}, Qt::LeftButton, false},
                                           ClickCase{"Label6", {176, 80}, Qt::LeftButton, false},
                                           ClickCase{"Line1", {176, 96}, Qt::LeftButton, false},
                                           ClickCase{"Label4", {176, 112}, Qt::LeftButton, false},
                                           ClickCase{"Label3LeftEnd", {4, 128}, Qt::LeftButton, false},
                                           ClickCase{"BesideTheButton", {60, 160}, Qt::LeftButton, false}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// The press is at the spot's centre (8,164) and the release at (40,164), outside the spot. A click
// needs both on the spot, so neither a close nor a record should follow.
TEST(VersionDialog, APressOnTheHiddenSpotDraggedOffItIsNoClick) {
  VersionManager dialog;
  bool closed = false;
  answerModal([&] { dialog.exec(); },
              [&](QWidget* modal) {
                QTest::mousePress(modal->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 164));
                QTest::mouseRelease(modal->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 164));
                QCoreApplication::processEvents();
                closed = !modal->isVisible();
                if (!closed) modal->close();
              });
  EXPECT_FALSE(closed);
  EXPECT_FALSE(dialog.hiddenSpotClicked());
}

TEST(VersionDialog, HiddenSpotReplacesTheVersionDialogWithTheCertificate) {
  QWidget mainWindow;
  // The QPointer becomes null when the version dialog is destroyed, which the certificate's answer
  // checks.
  QPointer<QWidget> version;
  bool certificateReadyBeforeVersionWasDestroyed = false;
  QRect certificatePlaceThen;
  QRect versionShownAt, certificateShownAt;
  bool versionGoneWhenCertificateShows = false;
  bool versionWasClosed = false;

  // One answer per modal, in the order the windows appear. The returned count is the number of
  // modals that were shown.
  const int modals = answerModals([&] { showVersionDialog(&mainWindow); },
                                  {[&](QWidget* modal) {
                                     ASSERT_NE(qobject_cast<VersionManager*>(modal), nullptr);
                                     EXPECT_EQ(modal->parentWidget(), &mainWindow);
                                     version = modal;
                                     versionShownAt = modal->frameGeometry();
                                     // finished is emitted whenever the dialog is closed, however
                                     // that happens.
                                     QObject::connect(qobject_cast<QDialog*>(modal), &QDialog::finished,
                                                      [&] { versionWasClosed = true; });
                                     // At the moment the version dialog is destroyed, the certificate
                                     // already exists, placed but not shown.
                                     QObject::connect(modal, &QObject::destroyed, [&] {
                                       // Runs as the version dialog is destroyed. An EasterEgg
                                       // already among the top-level widgets, and still hidden,
                                       // shows the certificate was built and placed before the
                                       // switch.
                                       for (QWidget* w : QApplication::topLevelWidgets())
                                         if (auto* egg = qobject_cast<EasterEgg*>(w)) {
                                           certificateReadyBeforeVersionWasDestroyed = !egg->isVisible();
                                           certificatePlaceThen = egg->frameGeometry();
                                         }
                                     });
                                     // A left click at the spot's centre starts the switch to the
                                     // certificate.
                                     clickAt(modal, {8, 164});
                                   },
                                   [&](QWidget* modal) {
                                     ASSERT_NE(qobject_cast<EasterEgg*>(modal), nullptr);
                                     EXPECT_EQ(modal->parentWidget(), &mainWindow);
                                     certificateShownAt = modal->frameGeometry();
                                     // A null pointer here means the version dialog was already
                                     // destroyed when the certificate appeared.
                                     versionGoneWhenCertificateShows = version.isNull();
                                     QTest::mouseClick(control(*modal, "Command1"), Qt::LeftButton);
                                   }});

  // The certificate's closing ends the command: no third window, nothing
  // left behind.
  EXPECT_EQ(modals, 2);
  // Both dialogs must be destroyed once the command returns, not just hidden.
  EXPECT_EQ(leftOverDialogs(), 0);
  EXPECT_TRUE(versionWasClosed);
  EXPECT_TRUE(certificateReadyBeforeVersionWasDestroyed);
  EXPECT_TRUE(versionGoneWhenCertificateShows);
  // Both open at the centre of the screen, by their outer size.
  EXPECT_EQ(text(versionShownAt.topLeft()), text(centredOnScreen(versionShownAt.size())));
  EXPECT_EQ(text(certificatePlaceThen.topLeft()), text(centredOnScreen(certificatePlaceThen.size())));
  EXPECT_EQ(text(certificateShownAt.topLeft()), text(centredOnScreen(certificateShownAt.size())));
  // If the outer size equalled the inner size, the checks above could not tell a frame-based
  // centring from an inner-size one.
  EXPECT_NE(versionShownAt.size(), kVersion.size) << "the offscreen platform gave no frame";
}

TEST(VersionDialog, TheCommandReturnsWhenEitherDialogIsClosed) {
  // The three ways of answering a shown dialog: its button, its close box, or the hidden spot,
  // which leads on to the certificate.
  const auto clickButton = [](QWidget* modal) { QTest::mouseClick(control(*modal, "Command1"), Qt::LeftButton); };
  const auto closeBox = [](QWidget* modal) { modal->close(); };
  const auto hiddenSpot = [](QWidget* modal) { clickAt(modal, {8, 164}); };
  const struct {
    const char* how;
    std::vector<std::function<void(QWidget*)>> answers;
  } cases[] = {
      {"version dialog's button", {clickButton}},
      {"version dialog's close box", {closeBox}},
      {"certificate's button", {hiddenSpot, clickButton}},
      {"certificate's close box", {hiddenSpot, closeBox}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> shown;
    std::vector<std::function<void(QWidget*)>> answers;
    for (const auto& answer : c.answers)
      answers.push_back([&shown, answer](QWidget* modal) {
        shown.push_back(modal->metaObject()->className());
        answer(modal);
      });
    // Exactly one modal is shown per scripted answer; a third window or a missing one changes the
    // count.
    EXPECT_EQ(answerModals([] { showVersionDialog(); }, answers), static_cast<int>(c.answers.size()));
    const std::vector<std::string> expected = c.answers.size() == 1
                                                  ? std::vector<std::string>{"VersionManager"}
                                                  : std::vector<std::string>{"VersionManager", "EasterEgg"};
    EXPECT_EQ(shown, expected);
    // Whichever dialog ended the command, none may remain afterwards.
    EXPECT_EQ(leftOverDialogs(), 0);
  }
}

}  // namespace
