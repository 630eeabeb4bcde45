#include <QTest>

#include "ui/notavo_application.h"
#include "window_test.h"

namespace notavo::testing {

std::vector<std::function<std::unique_ptr<QObject>()>>& WindowTestClasses() {
  static std::vector<std::function<std::unique_ptr<QObject>()>> classes;
  return classes;
}

}  // namespace notavo::testing

// The program's own application object, so that the tests see errors as
// the program shows them. One program runs every class, so that the tests
// on a real X server need one session.
int main(int argc, char** argv) {
  notavo::NotavoApplication application(argc, argv);
  QTEST_SET_MAIN_SOURCE_PATH
  int failures = 0;
  for (const auto& make : notavo::testing::WindowTestClasses()) {
    const std::unique_ptr<QObject> tests = make();
    failures += QTest::qExec(tests.get(), argc, argv);
  }
  return failures;
}
