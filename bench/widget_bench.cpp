// Figures of the real windows (offscreen): a section switch between two full
// 65,535-byte sections in a 32,767-entry outline, and opening such an outline
// into the outline window's list.

#include "editorbox.h"
#include "mainwindow.h"
#include "outlinefile.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "sectionfile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QStringList entries() {
  QStringList list;
  for (int i = 0; i < OutlineList::kMaxEntries; ++i)
    list << QString(i % 3, QChar(u'\u2026')) + QStringLiteral("第%1節 研究の方法と結果").arg(i);
  return list;
}

QString fullSection(QChar mark) {
  QString t;
  const QString phrase = QStringLiteral("本研究では、日本語の長い文書を章ごとに書き進める方法を検討する。") + mark;
  while (t.size() * 2 < 65535 - 200) t += phrase + QStringLiteral("\r\n");
  while (t.size() * 2 < 65534) t += u'あ';
  return t + u'a';
}

void section_switch(benchmark::State& state) {
  QTemporaryDir dir;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(dir.path());
  ScriptedPrompts prompts;
  auto* window = new frmMain(prompts, dir.path());
  window->show();
  QApplication::processEvents();
  const QStringList list = entries();
  window->mokuji->appendAll(list);
  const int first = 100, second = 30000;
  WriteSectionFile(list[first], fullSection(u'甲'));
  WriteSectionFile(list[second], fullSection(u'乙'));
  window->mokuji->select(first);
  window->session.SwitchSection();
  int next = second;
  for (auto _ : state) {
    window->mokuji->select(next);
    if (!window->session.SwitchSection()) state.SkipWithError("switch failed");
    QApplication::processEvents();  // the editor lays out and paints its first screen
    next = next == first ? second : first;
  }
  if (!prompts.log.isEmpty()) state.SkipWithError("a message appeared");
  window->txtMain->clear();
  window->session.CurrentSection.clear();
  prompts.yes();
  window->close();
  delete window;
  QDir::setCurrent(previous);
}

void outline_open_into_list(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.cne"));
  WriteOutlineFile(path, MemoryOutline(entries()));
  ScriptedPrompts prompts;
  frmMokuji window(prompts);
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    window.removeAll();
    if (!ReadOutlineFile(path, window).ok() || window.count() != OutlineList::kMaxEntries)
      state.SkipWithError("read failed");
    QApplication::processEvents();
  }
  window.closeForExit();
}

}  // namespace

BENCHMARK(section_switch)->Name("section_switch_65535B_in_32767")->Unit(benchmark::kMillisecond);
BENCHMARK(outline_open_into_list)->Name("outline_open_into_list_32767")->Unit(benchmark::kMillisecond);
