// Every modal window the program opens stands above the outline window,
// wholly on the screen, and blocks both the main and the outline window;
// once it closes, the outline window is still in front of the main window.

#include "x11support.h"

#include "mainwindow.h"
#include "outlinedialogs.h"
#include "outlinewindow.h"
#include "qtprompts.h"
#include "versiondialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Notes which of the watched windows Qt's modality currently blocks.
class BlockWatch : public QObject {
public:
  std::set<const QObject*> blocked;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blocked.insert(watched);
    if (event->type() == QEvent::WindowUnblocked) blocked.erase(watched);
    return false;
  }
};

class ModalStacking : public ::testing::TestWithParam<bool> {
protected:
  QTemporaryDir settingsDir;
  QtPrompts prompts;
  frmMain main{prompts, settingsDir.path()};
  BlockWatch watch;

  void SetUp() override {
    if (auto missing = x11::missingWindowManager()) GTEST_FAIL() << missing->toStdString();
    prompts.setParent(&main);
    main.show();
    main.mokuji->chkFront->setChecked(GetParam());
    main.mokuji->ApplyFrontSetting();  // shown also when the box was already as asked
    ASSERT_TRUE(x11::waitForManaged(&main));
    ASSERT_TRUE(x11::waitForManaged(main.mokuji));
    // The writer was last in the main window: with the outline window not in
    // front, it may lie under the main window, and then a modal window
    // above the main window is all that counts.
    main.activateWindow();
    main.raise();
    x11::waitForSettledStacking();
    main.installEventFilter(&watch);
    main.mokuji->installEventFilter(&watch);
  }

  void TearDown() override { main.mokuji->closeForExit(); }

  // What must hold while a modal window is open.
  void expectStandsAbove(QWidget* modal) {
    const QString stacking = x11::describeStacking();
    const QList<quint32> order = x11::clientStacking();
    EXPECT_EQ(order.isEmpty() ? 0 : order.constLast(), x11::windowId(modal))
        << "something covers the modal window; " << stacking.toStdString();
    EXPECT_TRUE(x11::isStackedAbove(modal, main.mokuji)) << stacking.toStdString();
    const QRect outer = x11::outerRect(modal);
    EXPECT_TRUE(x11::screenRect().contains(outer))
        << "outer " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    EXPECT_TRUE(watch.blocked.count(&main)) << "the main window takes input";
    EXPECT_TRUE(watch.blocked.count(main.mokuji)) << "the outline window takes input";
  }
};

TEST_P(ModalStacking, EveryModalWindowStandsAboveTheOutlineWindow) {
  const bool inFront = GetParam();
  struct Case {
    const char* name;
    std::function<void()> open;
    // A modal window the first one opens in turn, checked the same way.
    std::function<void(QWidget*)> openWithin;
  } cases[] = {
      {"message", [&] { prompts.inform(QStringLiteral("目次名を入力してください")); }, {}},
      {"question", [&] { prompts.ask(QStringLiteral("保存せずに終了しますか？"), Prompts::Preferred::No); }, {}},
      {"save file dialog", [&] { prompts.saveFileName(QStringLiteral("テキスト (*.txt)|*.txt")); }, {}},
      {"open file dialog", [&] { prompts.openFileName(QStringLiteral("テキスト (*.txt)|*.txt")); }, {}},
      {"colour dialog", [&] { prompts.chooseColor(0x00FFFFFF); }, {}},
      {"input box", [&] { prompts.input(QStringLiteral("文字の大きさ"), {}, QStringLiteral("12")); }, {}},
      {"version dialog", [&] { showVersionDialog(&main); }, {}},
      {"edit dialog and its message", [&] { openEditDialog(main.edits, main.mokuji); },
       [](QWidget* edit) {
         // Adding with an empty name is refused with a message box over the
         // edit dialog.
         auto* add = edit->findChild<QPushButton*>(QStringLiteral("cmdAdd"));
         ASSERT_NE(add, nullptr);
         add->click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x11::inspectModal(c.open, [&](QWidget* modal) {
      expectStandsAbove(modal);
      if (!c.openWithin) return;
      x11::inspectModal([&] { c.openWithin(modal); },
                        [&](QWidget* inner) {
                          expectStandsAbove(inner);
                          auto* box = qobject_cast<QMessageBox*>(inner);
                          EXPECT_TRUE(box && box->text().contains(QStringLiteral("目次名")));
                          EXPECT_TRUE(x11::isStackedAbove(inner, modal));
                        });
    });
    ASSERT_TRUE(x11::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    x11::waitForSettledStacking();
    EXPECT_TRUE(watch.blocked.empty()) << "a window stays blocked";
    if (inFront) {
      EXPECT_TRUE(x11::isStackedAbove(main.mokuji, &main)) << x11::describeStacking().toStdString();
      EXPECT_TRUE(x11::netWmState(main.mokuji).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OutlineWindow, ModalStacking, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InFront" : "NotInFront"; });

}  // namespace
