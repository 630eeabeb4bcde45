#include "ui/stray_letter_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace notavo {
namespace {

bool TakesTypedText(const QObject& widget) {
  return widget.inherits("QLineEdit") || widget.inherits("QPlainTextEdit") ||
         widget.inherits("QTextEdit") || widget.inherits("QAbstractSpinBox");
}

bool TypesWithCommandModifier(const QKeyEvent& event) {
  if (!(event.modifiers() & (Qt::AltModifier | Qt::ControlModifier))) return false;
  const QString text = event.text();
  return !text.isEmpty() && text.front().isPrint();
}

}  // namespace

// The key goes on without its text: the box still acts on it as a key
// (Ctrl+A selects all), but has nothing to type.
bool StrayLetterFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !TakesTypedText(*watched)) return false;
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (!TypesWithCommandModifier(key)) return false;
  QKeyEvent without_text(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                         key.nativeVirtualKey(), key.nativeModifiers(), QString(),
                         key.isAutoRepeat(), key.count(), key.device());
  QCoreApplication::sendEvent(watched, &without_text);
  event->setAccepted(without_text.isAccepted());
  return true;
}

}  // namespace notavo
