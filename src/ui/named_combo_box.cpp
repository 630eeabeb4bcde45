#include "ui/named_combo_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace notavo {
namespace {

class NamedComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit NamedComboBoxAccessible(QComboBox* box)
      : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    const auto* box = static_cast<const QComboBox*>(object());
    if (kind == QAccessible::Value) return box->currentText();
    if (kind == QAccessible::Name && !box->accessibleName().isEmpty()) return box->accessibleName();
    if (kind == QAccessible::Name) return box->currentText();
    return QAccessibleWidget::text(kind);
  }
};

// Asked for each class of the object from the most derived one up; Qt's own
// interface answers for the QComboBox class itself. The interface is made
// with the box, before it has its name, so it reads the name when asked.
QAccessibleInterface* NamedComboBoxFactory(const QString& class_name, QObject* object) {
  auto* box = qobject_cast<QComboBox*>(object);
  if (box == nullptr || class_name == QLatin1String("QComboBox")) return nullptr;
  return new NamedComboBoxAccessible(box);
}

}  // namespace

void NameComboBoxesByPurpose() {
  QAccessible::installFactory(NamedComboBoxFactory);
}

}  // namespace notavo
