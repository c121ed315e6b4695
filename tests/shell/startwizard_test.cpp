/*
 * Checks the start wizard frmStart from outside: its window kind and fixed size, the text, font,
 * place and picture of named child controls, its rendered image, and which clicks or closes leave
 * which StartChoice. Controls are found by object name through control(), so each case must use
 * the name the dialog gives its child. The click and close tests run the wizard modally through
 * runWizard(), which hands the shown dialog to a callback that must end the modal loop by
 * choosing, rejecting or closing. The last test ties the wizard's place to CentreOnScreen and
 * centredWindowPlace, both before and after it is shown.
 */
#include "startwizard.h"

#include "centreonscreen.h"
#include "modal.h"
#include "twips.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

// Lets gtest print a StartChoice by name in failure messages; the table is indexed by the enum's
// integer value, so its entries must keep the enum's declared order.
static void PrintTo(StartChoice choice, std::ostream* os) {
  static const char* const names[] = {"None", "New", "Open", "Tutorial"};
  *os << names[static_cast<int>(choice)];
}

namespace {

// Searches every descendant of the wizard for the object name; a miss records a non-fatal failure
// and returns null, so each caller must skip, continue or assert on null itself.
QWidget* control(const frmStart& wizard, const char* name) {
  auto* widget = wizard.findChild<QWidget*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << "no control " << name;
  return widget;
}

TEST(StartWizard, IsABorderlessToolWindowOfTheDesignSize) {
  frmStart wizard;
  EXPECT_EQ(wizard.windowTitle(), QStringLiteral("カルネア"));
  // A tool window gets no taskbar button.
  EXPECT_EQ(wizard.windowType(), Qt::Tool);
  EXPECT_TRUE(wizard.windowFlags().testFlag(Qt::FramelessWindowHint));
  // Each of these title-bar and button hints must be clear on a frameless tool window; std::hex
  // makes a failing flag print as its hex value.
  for (Qt::WindowType hint :
       {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
        Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
    EXPECT_FALSE(wizard.windowFlags().testFlag(hint)) << "hint " << std::hex << hint;
  // 6510 × 3750 twips, inner and outer size alike.
  EXPECT_EQ(text(wizard.size()), "434x250");
  // Equal minimum and maximum sizes fix the window at the design size, so it cannot be resized.
  EXPECT_EQ(wizard.minimumSize(), wizard.maximumSize());
  // A newly built wizard has made no choice until one of its pictures or captions is clicked.
  EXPECT_EQ(wizard.choice(), StartChoice::None);
}

TEST(StartWizard, NoControlTakesTheKeyboardFocus) {
  frmStart wizard;
  const auto controls = wizard.findChildren<QWidget*>();
  // Requiring at least 12 children keeps the loop from passing on an empty widget tree; the
  // placement test names twelve controls.
  ASSERT_GE(controls.size(), 12);
  for (const QWidget* widget : controls)
    EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << widget->objectName().toStdString();
}

// One expected text: the control's object name, the string it shows, its font's point size and
// whether that font is bold.
struct TextCase {
  const char* name;
  QString text;
  double points;
  bool bold;
};

TEST(StartWizard, ShowsEachTextInItsFont) {
  const TextCase cases[] = {
      {"Label3", QStringLiteral("カルネア開発チーム"), 12, false},
      {"Label1", QStringLiteral("カルネア"), 48, true},
      {"Label4", QStringLiteral("Ver2.0.4"), 9.75, false},
      {"Frame1", QStringLiteral("「カルネア」開始ウィザード"), 14.25, false},
      {"Label2", QStringLiteral("開始方法を下から一つ選んで、該当ボタンを押してください。"), 9, false},
      {"lblNew", QStringLiteral("新規作成"), 9, false},
      // Half-width katakana, as the captions have always read.
      {"lblOpen", QStringLiteral("\uFF8C\uFF67\uFF72\uFF99を開く"), 9, false},
      {"lblTutor", QStringLiteral("\uFF81\uFF6D\uFF70\uFF84\uFF98\uFF71\uFF99を開く"), 9, false},
  };
  // The face check below runs only where some Japanese font is installed, so machines without one
  // still pass the remaining checks.
  const bool japaneseFontInstalled = !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
  frmStart wizard;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* widget = control(wizard, c.name);
    if (!widget) continue;
    // Frame1 is a group box whose shown text is its title; every other case is taken to be a
    // QLabel and read through text().
    if (auto* frame = qobject_cast<QGroupBox*>(widget))
      EXPECT_EQ(frame->title(), c.text);
    else
      EXPECT_EQ(qobject_cast<QLabel*>(widget)->text(), c.text);
    // The fractional sizes such as 9.75 and 14.25 are compared as doubles, so they must match to
    // within a few units in the last place.
    EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), c.points);
    EXPECT_EQ(widget->font().bold(), c.bold);
    // The face actually used must hold Japanese, else the texts show boxes
    // or borrowed glyphs of a mismatched face.
    if (japaneseFontInstalled) {
      // QFontInfo reports the family actually resolved for the font, which can differ from the
      // family that was requested.
      const QString family = QFontInfo(widget->font()).family();
      EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) << family.toStdString();
    }
  }
}

// Worked example of the rule: Frame1's left of 36 pixels is 540 twips divided by 15, and its top
// of 100 is 1500 twips.
TEST(StartWizard, PlacesEachControlAtItsDesignPlace) {
  // Places in pixels: the design's twips divided by 15. Labels that size to
  // their text keep the place and take the size of their text.
  const struct {
    const char* name;
    const char* parent;
    // For labels that size to their text only the top-left of this rectangle is used; the zero
    // width and height are never compared.
    QRect rect;
    bool sizesToText;
  } cases[] = {
      {"Shape1", "frmStart", {0, 0, 433, 249}, false},    {"Label3", "frmStart", {0, 0, 173, 17}, false},
      {"Label1", "frmStart", {40, 32, 0, 0}, true},       {"Label4", "frmStart", {352, 84, 0, 0}, true},
      {"Frame1", "frmStart", {36, 100, 365, 141}, false}, {"Label2", "Frame1", {32, 32, 0, 0}, true},
      {"imgNew", "Frame1", {52, 64, 32, 32}, false},      {"lblNew", "Frame1", {44, 100, 0, 0}, true},
      {"imgOpen", "Frame1", {160, 64, 32, 32}, false},    {"lblOpen", "Frame1", {152, 100, 0, 0}, true},
      {"imgTutor", "Frame1", {272, 64, 32, 32}, false},   {"lblTutor", "Frame1", {252, 100, 0, 0}, true},
  };
  frmStart wizard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* widget = control(wizard, c.name);
    if (!widget) continue;
    // Parents are matched by object name, so Label2 and the pictures must sit inside Frame1, and
    // their places are relative to Frame1's top-left.
    EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(c.parent));
    if (c.sizesToText) {
      auto* label = qobject_cast<QLabel*>(widget);
      EXPECT_EQ(text(label->pos()), text(c.rect.topLeft()));
      // The expected size is the single-line bounding size of the label's own text in its own
      // font, so it follows whatever the font test above checks.
      EXPECT_EQ(text(label->size()), text(QFontMetrics(label->font()).size(Qt::TextSingleLine, label->text())));
    } else {
      EXPECT_EQ(text(widget->geometry()), text(c.rect));
    }
  }
}

TEST(StartWizard, ShowsThePicturesAtTheirNaturalSize) {
  frmStart wizard;
  for (const char* name : {"imgNew", "imgOpen", "imgTutor"}) {
    SCOPED_TRACE(name);
    auto* image = qobject_cast<QLabel*>(control(wizard, name));
    ASSERT_NE(image, nullptr);
    const QPixmap picture = image->pixmap();
    ASSERT_FALSE(picture.isNull()) << "picture not loaded";
    // deviceIndependentSize divides by the pixmap's device pixel ratio, so a pixmap drawn for a
    // high-DPI screen still measures 32x32 here.
    EXPECT_EQ(text(picture.deviceIndependentSize().toSize()), "32x32");
    // With scaled contents the picture would be stretched to the label; the 32x32 label geometry
    // must match the picture's own size instead.
    EXPECT_FALSE(image->hasScaledContents());
    // Not a blank square: the drawing left some opaque pixels.
    const QImage pixels = picture.toImage();
    int opaque = 0;
    for (int y = 0; y < pixels.height(); ++y)
      for (int x = 0; x < pixels.width(); ++x) opaque += qAlpha(pixels.pixel(x, y)) == 255;
    // At 32x32 the picture has 1024 pixels, so more than 100 of them must be fully opaque.
    EXPECT_GT(opaque, 100);
  }
}

TEST(StartWizard, ItsOnlyBorderIsTheOutlineOfShape1) {
  frmStart wizard;
  // grab() renders the widget without showing it, so this test needs no visible window.
  const QImage shot = wizard.grab().toImage();
  // One pixel wider and taller than Shape1's 433x249, which leaves a one-pixel strip outside the
  // outline that the checks below expect to be background.
  ASSERT_EQ(shot.size(), QSize(434, 250));
  const QColor line = wizard.palette().color(QPalette::WindowText);
  const QColor background = wizard.palette().color(QPalette::Window);
  // If the line and background colours matched, every pixel check below would pass without proving
  // anything.
  ASSERT_NE(line, background);
  // Along the outline, away from the controls (Label3 covers the top-left).
  for (QPoint p : {QPoint(300, 0), QPoint(0, 100), QPoint(432, 100), QPoint(300, 248), QPoint(432, 248)})
    EXPECT_EQ(shot.pixelColor(p), line) << p.x() << "," << p.y();
  // Inside the outline, and the strip of one pixel outside it.
  for (QPoint p : {QPoint(1, 100), QPoint(20, 243), QPoint(431, 100), QPoint(433, 100), QPoint(300, 249)})
    EXPECT_EQ(shot.pixelColor(p), background) << p.x() << "," << p.y();
  // The maker's name: red on black.
  const QRect maker = control(wizard, "Label3")->geometry();
  // Label3's black background is sampled one pixel inside its top-left corner.
  EXPECT_EQ(shot.pixelColor(maker.topLeft() + QPoint(1, 1)), QColor(Qt::black));
  bool red = false;
  // Scans Label3's rectangle row by row; both loop conditions stop as soon as one pixel with a red
  // component above 200 is found.
  for (int y = maker.top(); y <= maker.bottom() && !red; ++y)
    for (int x = maker.left(); x <= maker.right() && !red; ++x) red = shot.pixelColor(x, y).red() > 200;
  EXPECT_TRUE(red) << "no red text on the maker's name";
}

// Runs the wizard modally as the start procedure does and lets act work on
// it once it shows. Returns exec()'s result.
int runWizard(frmStart& wizard, const std::function<void(frmStart&)>& act) {
  // Starts at -1, which is neither QDialog::Accepted nor QDialog::Rejected, so a returned -1 shows
  // that exec() gave no result.
  int result = -1;
  answerModal([&] { result = wizard.exec(); },
              [&](QWidget* modal) {
                // The modal widget handed to the callback must be the wizard itself and not
                // another window.
                EXPECT_EQ(modal, &wizard);
                act(wizard);
              });
  return result;
}

struct ClickCase {
  const char* name;
  Qt::MouseButton button;
  StartChoice choice;  // None: the wizard stays open
};

void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << c.name;
}

// Each parameter clicks one control with one mouse button and names the choice that click must
// leave.
class StartWizardClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(StartWizardClick, ChoosesOnlyFromAPictureOrItsCaption) {
  const ClickCase& c = GetParam();
  frmStart wizard;
  bool stillOpen = false;
  const int result = runWizard(wizard, [&](frmStart& w) {
    QWidget* target = control(w, c.name);
    ASSERT_NE(target, nullptr);
    // Frame1 is clicked on its empty lower left, away from its controls.
    const QPoint spot = qobject_cast<QGroupBox*>(target) ? QPoint(10, 130) : target->rect().center();
    QTest::mouseClick(target, c.button, Qt::NoModifier, spot);
    // Delivers events queued by the click, so a close it triggered has taken effect before
    // visibility is read.
    QCoreApplication::processEvents();
    stillOpen = w.isVisible();
    // A click that chose nothing leaves the modal loop running; rejecting here ends it so that
    // runWizard can return.
    if (stillOpen) w.reject();
  });
  EXPECT_EQ(wizard.choice(), c.choice);
  // The wizard must still be open after the click exactly when the case expects no choice.
  EXPECT_EQ(stillOpen, c.choice == StartChoice::None);
  // A choice ends exec() with Accepted; the reject in the callback gives Rejected.
  EXPECT_EQ(result, c.choice == StartChoice::None ? QDialog::Rejected : QDialog::Accepted);
  EXPECT_FALSE(wizard.isVisible());
}

// Left clicks on a picture or its caption choose; right clicks, the instruction text, the title
// and Frame1's empty area choose nothing.
INSTANTIATE_TEST_SUITE_P(StartWizard, StartWizardClick,
                         ::testing::Values(ClickCase{"imgNew", Qt::LeftButton, StartChoice::New},
                                           ClickCase{"lblNew", Qt::LeftButton, StartChoice::New},
                                           ClickCase{"imgOpen", Qt::LeftButton, StartChoice::Open},
                                           ClickCase{"lblOpen", Qt::LeftButton, StartChoice::Open},
                                           ClickCase{"imgTutor", Qt::LeftButton, StartChoice::Tutorial},
                                           ClickCase{"lblTutor", Qt::LeftButton, StartChoice::Tutorial},
                                           ClickCase{"imgOpen", Qt::RightButton, StartChoice::None},
                                           ClickCase{"lblTutor", Qt::RightButton, StartChoice::None},
                                           ClickCase{"Label2", Qt::LeftButton, StartChoice::None},
                                           ClickCase{"Label1", Qt::LeftButton, StartChoice::None},
                                           ClickCase{"Frame1", Qt::LeftButton, StartChoice::None}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) {
                           // A test's name joins control and button, e.g. imgOpenLeft and
                           // imgOpenRight, which keeps the two imgOpen cases apart.
                           return std::string(info.param.name) +
                                  (info.param.button == Qt::LeftButton ? "Left" : "Right");
                         });

TEST(StartWizard, APressDraggedOffAPictureChoosesNothing) {
  frmStart wizard;
  bool stillOpen = false;
  runWizard(wizard, [&](frmStart& w) {
    QWidget* picture = control(w, "imgNew");
    ASSERT_NE(picture, nullptr);
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, picture->rect().center());
    // The release lands 60 pixels below the centre, off the 32-pixel picture, so a choice must
    // need both press and release on the same control.
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, picture->rect().center() + QPoint(0, 60));
    QCoreApplication::processEvents();
    stillOpen = w.isVisible();
    // Rejected whatever happened, so the modal loop ends even if the drag had made a choice.
    w.reject();
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(wizard.choice(), StartChoice::None);
}

TEST(StartWizard, ClosingWithoutAChoiceGivesNone) {
  const struct {
    const char* how;
    std::function<void(frmStart&)> close;
  } cases[] = {
      {"reject", [](frmStart& w) { w.reject(); }},
      {"close request", [](frmStart& w) { w.close(); }},
      {"Escape key", [](frmStart& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
  };
  // Each way of closing gets a new wizard, so one case's result cannot carry over into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    frmStart wizard;
    EXPECT_EQ(runWizard(wizard, c.close), QDialog::Rejected);
    EXPECT_EQ(wizard.choice(), StartChoice::None);
    EXPECT_FALSE(wizard.isVisible());
  }
}

TEST(StartWizard, IsCentredBeforeItIsShownAndStaysThere) {
  frmStart wizard;
  // Placed while still hidden; the next check confirms that placing did not show the window.
  CentreOnScreen(&wizard);
  EXPECT_FALSE(wizard.isVisible());

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Converting the screen to twips lets the expected place come from centredWindowPlace with the
  // 6510 × 3750 twip design size.
  const QSizeF screenTwips(pixelsToTwips(screen.width()), pixelsToTwips(screen.height()));
  // The computed place is relative to the screen, so the screen's top-left is added for a primary
  // screen that does not start at the origin.
  const QPoint centred = screen.topLeft() + centredWindowPlace(screenTwips, QSizeF(6510, 3750)).pixels;
  EXPECT_EQ(text(wizard.pos()), text(centred));

  // Showing a dialog must not move it again, as QDialog does with one that
  // was never placed.
  QPoint shownAt;
  runWizard(wizard, [&](frmStart& w) {
    // The outer corner of the shown window must still be the place set before it was shown.
    shownAt = w.frameGeometry().topLeft();
    w.reject();
  });
  EXPECT_EQ(text(shownAt), text(centred));
}

}  // namespace
