#include "typedtextbox.h"

#include "typedtext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

namespace {

// Sits on the box and hands it mapped copies of the events that bring text.
// An event whose text needs no mapping goes on untouched, so that the box
// behaves exactly as any other; the copy passes the filter again unchanged.
class TypedTextFilter : public QObject {
public:
  explicit TypedTextFilter(QLineEdit* box) : QObject(box), box_(box) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != box_) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
      return keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
      return inputMethod(static_cast<QInputMethodEvent*>(event));
    case QEvent::Drop:
      return drop(static_cast<QDropEvent*>(event));
    case QEvent::ContextMenu:
      return contextMenu(static_cast<QContextMenuEvent*>(event));
    case QEvent::MouseButtonRelease:
      return middleButtonPaste(static_cast<QMouseEvent*>(event));
    default:
      return false;
    }
  }

private:
  bool keyPress(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
      if (box_->isReadOnly()) return false;
      paste(QClipboard::Clipboard);
      event->accept();
      return true;
    }
    QString text = event->text();
    if (!TypedText::mapToCp932(text)) return false;
    QKeyEvent mapped(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                     event->nativeVirtualKey(), event->nativeModifiers(), text, event->isAutoRepeat(),
                     static_cast<quint16>(event->count()), event->device());
    QCoreApplication::sendEvent(box_, &mapped);
    event->setAccepted(mapped.isAccepted());
    return true;
  }

  bool inputMethod(QInputMethodEvent* event) {
    QString commit = event->commitString();
    QString preedit = event->preeditString();
    // Bitwise or: both are mapped, whichever changed.
    if (!(TypedText::mapToCp932(commit) | TypedText::mapToCp932(preedit))) return false;
    QInputMethodEvent mapped(preedit, event->attributes());
    mapped.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QCoreApplication::sendEvent(box_, &mapped);
    event->setAccepted(mapped.isAccepted());
    return true;
  }

  bool drop(QDropEvent* event) {
    const QMimeData* source = event->mimeData();
    if (!source || !source->hasText()) return false;
    QString text = source->text();
    if (!TypedText::mapToCp932(text)) return false;
    QMimeData data;
    data.setText(text);
    QDropEvent mapped(event->position(), event->possibleActions(), &data, event->buttons(), event->modifiers());
    mapped.setDropAction(event->dropAction());
    QCoreApplication::sendEvent(box_, &mapped);
    event->setDropAction(mapped.dropAction());
    event->setAccepted(mapped.isAccepted());
    return true;
  }

  // The box's own menu, with its paste item taking the mapped text.
  bool contextMenu(QContextMenuEvent* event) {
    QMenu* menu = box_->createStandardContextMenu();
    if (!menu) return false;
    if (QAction* pasteItem = pasteItemOf(menu)) {
      QObject::disconnect(pasteItem, &QAction::triggered, nullptr, nullptr);
      QObject::connect(pasteItem, &QAction::triggered, box_, [this] { paste(QClipboard::Clipboard); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
    return true;
  }

  // Newer Qt names the item; Qt 6.4 does not, and it is found by its
  // caption, translated as QLineEdit translates it, without the shortcut.
  static QAction* pasteItemOf(QMenu* menu) {
    if (auto* named = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) return named;
    const QString caption = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* item : menu->actions())
      if (item->text().section(u'\t', 0, 0) == caption) return item;
    return nullptr;
  }

  // X11's middle button pastes the selection.
  bool middleButtonPaste(QMouseEvent* event) {
    if (event->button() != Qt::MiddleButton || box_->isReadOnly() || !QGuiApplication::clipboard()->supportsSelection())
      return false;
    box_->deselect();
    box_->insert(TypedText::mappedToCp932(QGuiApplication::clipboard()->text(QClipboard::Selection)));
    event->accept();
    return true;
  }

  void paste(QClipboard::Mode mode) {
    const QString text = TypedText::mappedToCp932(QGuiApplication::clipboard()->text(mode));
    if (!text.isEmpty() || box_->hasSelectedText()) box_->insert(text);
  }

  QLineEdit* box_;
};

}  // namespace

void mapTypedTextOf(QLineEdit* box) {
  box->installEventFilter(new TypedTextFilter(box));
}
