// Outer places under a window manager that draws frames: what the user set
// is what the settings file keeps and what the next start shows, to the
// pixel; dialogs are centred by their outer size; the outline list fills
// the outline window; the menu bar lies outside the main window's design
// inner area.

#include "x11support.h"

#include "centreonscreen.h"
#include "cp932.h"
#include "editorbox.h"
#include "mainwindow.h"
#include "outlinedialogs.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "settingsfile.h"
#include "statusline.h"
#include "testsupport.h"
#include "twips.h"
#include "versiondialog.h"

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

QString describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The inner area as the X server has it: the outer rectangle less the frame.
QRect serverInner(QWidget* window) {
  const std::optional<x11::FrameExtents> f = x11::frameExtents(x11::windowId(window));
  if (!f) return {};
  return x11::outerRect(window).adjusted(f->left, f->top, -f->right, -f->bottom);
}

bool hasFrame(QWidget* window) {
  const std::optional<x11::FrameExtents> f = x11::frameExtents(x11::windowId(window));
  return f && f->top > 0;
}

// Waits until the server shows the window at outer, so that a failure
// reports the place it settled at instead of one on the way.
void expectOuter(QWidget* window, const QRect& outer, const char* what) {
  x11::waitUntil([&] { return x11::outerRect(window) == outer; }, 2000);
  EXPECT_EQ(describe(x11::outerRect(window)), describe(outer)) << what;
}

class Placement : public ::testing::Test {
protected:
  void SetUp() override {
    if (auto missing = x11::missingWindowManager()) GTEST_FAIL() << missing->toStdString();
  }

  QTemporaryDir settingsDir;
  ScriptedPrompts prompts;

  std::unique_ptr<frmMain> start() {
    auto main = std::make_unique<frmMain>(prompts, settingsDir.path());
    main->show();
    EXPECT_TRUE(x11::waitForManaged(main.get()));
    EXPECT_TRUE(x11::waitForManaged(main->mokuji));
    return main;
  }
  void end(std::unique_ptr<frmMain>& main) {
    main->mokuji->closeForExit();
    main.reset();
    QApplication::processEvents();
  }
};

TEST_F(Placement, StoredPlacesComeBackToThePixelOverRestarts) {
  std::unique_ptr<frmMain> main = start();
  ASSERT_TRUE(hasFrame(main.get()) && hasFrame(main->mokuji)) << "openbox drew no frames";

  // Where the user put the windows, as the window manager has them. Qt
  // moves a window by its outer top-left once it has learnt the frame.
  for (QWidget* w : {static_cast<QWidget*>(main.get()), static_cast<QWidget*>(main->mokuji)})
    ASSERT_TRUE(x11::waitUntil([w] { return w->frameGeometry() != w->geometry(); }, 2000));
  main->move(173, 91);
  main->resize(611, 433);
  main->mokuji->move(801, 57);
  main->mokuji->resize(233, 517);
  x11::waitUntil([&] { return x11::outerRect(main.get()).topLeft() == QPoint(173, 91); }, 2000);
  x11::waitUntil([&] { return x11::outerRect(main->mokuji).topLeft() == QPoint(801, 57); }, 2000);
  const QRect mainPlace = x11::outerRect(main.get());
  const QRect mokujiPlace = x11::outerRect(main->mokuji);
  ASSERT_EQ(mainPlace.topLeft(), QPoint(173, 91));
  ASSERT_EQ(mokujiPlace.topLeft(), QPoint(801, 57));

  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    main->StoreDisplaySettings();
    if (cycle == 1) {
      // The file keeps the outer rectangles in twips.
      DisplaySettings s;
      ASSERT_EQ(ParseSettings(readFileBytes(main->settingsPath()), s), kSettingsLineCount);
      EXPECT_EQ(QRect(s.mainLeft, s.mainTop, s.mainWidth, s.mainHeight),
                QRect(mainPlace.x() * 15, mainPlace.y() * 15, mainPlace.width() * 15, mainPlace.height() * 15));
      EXPECT_EQ(QRect(s.mokujiLeft, s.mokujiTop, s.mokujiWidth, s.mokujiHeight),
                QRect(mokujiPlace.x() * 15, mokujiPlace.y() * 15, mokujiPlace.width() * 15, mokujiPlace.height() * 15));
    }
    end(main);
    main = start();
    expectOuter(main.get(), mainPlace, "main window");
    expectOuter(main->mokuji, mokujiPlace, "outline window");
    // The editor follows the real outer size: 150 and 1200 twips less, and
    // the status line below it.
    EXPECT_EQ(main->txtMain->size(), mainPlace.size() - QSize(10, 80 + main->statusLine()->height()));
  }
  end(main);
}

TEST_F(Placement, DialogsAreCentredByTheirOuterSize) {
  std::unique_ptr<frmMain> main = start();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const auto expectCentred = [&](QWidget* dialog) {
    ASSERT_TRUE(hasFrame(dialog)) << "openbox drew no frame";
    const QRect outer = x11::outerRect(dialog);
    const QPoint place = centredWindowPlace(QSizeF(screen.width() * 15, screen.height() * 15),
                                            QSizeF(outer.width() * 15, outer.height() * 15))
                             .pixels;
    EXPECT_LE(std::abs(outer.x() - place.x()), 1) << describe(outer).toStdString();
    EXPECT_LE(std::abs(outer.y() - place.y()), 1) << describe(outer).toStdString();
  };
  {
    SCOPED_TRACE("version dialog");
    EXPECT_TRUE(x11::inspectModal([&] { showVersionDialog(main.get()); }, expectCentred));
  }
  end(main);
}

TEST_F(Placement, OutlineDialogsOpenBesideTheOutlineWindow) {
  std::unique_ptr<frmMain> main = start();
  const QRect outline = x11::outerRect(main->mokuji);
  const QRect screen = main->mokuji->screen()->availableGeometry();
  EXPECT_TRUE(
      x11::inspectModal([&] { openEditDialog(main->edits, main->mokuji); },
                        [&](QWidget* dialog) {
                          ASSERT_TRUE(hasFrame(dialog)) << "openbox drew no frame";
                          const QRect outer = x11::outerRect(dialog);
                          // Whole frames side by side, on the screen, level with the outline window
                          // unless the screen's foot moved it up.
                          EXPECT_FALSE(outer.intersects(outline))
                              << describe(outer).toStdString() << " " << describe(outline).toStdString();
                          EXPECT_TRUE(std::abs(outer.right() + 1 - outline.left()) <= 1 ||
                                      std::abs(outline.right() + 1 - outer.left()) <= 1)
                              << describe(outer).toStdString() << " " << describe(outline).toStdString();
                          EXPECT_TRUE(screen.contains(outer)) << describe(outer).toStdString();
                          EXPECT_TRUE(std::abs(outer.top() - outline.top()) <= 1 || outer.bottom() == screen.bottom())
                              << describe(outer).toStdString();
                        }));
  end(main);
}

TEST_F(Placement, OutlineListFillsTheInnerAreaAtFirstShowAndAfterAResize) {
  std::unique_ptr<frmMain> main = start();
  frmMokuji* mokuji = main->mokuji;
  const auto expectFilled = [&] {
    const QRect inner = serverInner(mokuji);
    EXPECT_EQ(describe(mokuji->lstMokuji->geometry()), describe(QRect(0, 20, inner.width(), inner.height() - 20)));
  };
  {
    SCOPED_TRACE("first show");
    expectFilled();
  }
  mokuji->resize(260, 380);
  x11::waitUntil([&] { return serverInner(mokuji).size() == QSize(260, 380); }, 2000);
  {
    SCOPED_TRACE("resized");
    expectFilled();
  }
  end(main);
}

TEST_F(Placement, MenuBarLiesAboveTheDesignInnerArea) {
  // A settings file of colours only: the windows keep their design places.
  writeFileBytes(settingsDir.filePath("cne.ini"), Cp932::encode(QStringLiteral("背景色:255\r\n")).bytes);
  std::unique_ptr<frmMain> main = start();
  const QRect inner = serverInner(main.get());
  const int menu = main->menuBar()->height();
  ASSERT_GT(menu, 0);
  // 1005, 1905, 5235 × 3405 twips.
  EXPECT_EQ(describe(inner.adjusted(0, menu, 0, 0)), describe(QRect(67, 127, 349, 227)));
  end(main);
}

// Without a settings file the two windows stand side by side on the screen,
// the outline window clear of the main window's menu bar and toolbar.
TEST_F(Placement, FirstStartPutsTheOutlineWindowBesideTheMainWindow) {
  std::unique_ptr<frmMain> main = start();
  ASSERT_TRUE(hasFrame(main.get()) && hasFrame(main->mokuji)) << "openbox drew no frames";
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const frmMain::FirstPlaces places = frmMain::firstStartPlaces(available, x11::outerRect(main->mokuji).width());
  expectOuter(main.get(), places.main, "main window");
  expectOuter(main->mokuji, places.outline, "outline window");
  const QRect menuBar(main->menuBar()->mapToGlobal(QPoint(0, 0)), main->menuBar()->size());
  EXPECT_FALSE(x11::outerRect(main->mokuji).intersects(menuBar)) << describe(menuBar).toStdString();
  EXPECT_FALSE(x11::outerRect(main->mokuji).intersects(x11::outerRect(main.get())));
  end(main);
}

}  // namespace
