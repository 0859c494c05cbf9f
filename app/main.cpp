// The program with windows. Exit code 0 after Exit, 1 when the start-up
// failed (a message said why).

#include <QApplication>
#include <clocale>

#include "app/wqd.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // QApplication takes the user's locale for the C library too; numbers in
    // files and texts are written and read with a decimal point whatever the
    // locale (the clipboard asks the locale for its separator itself).
    std::setlocale(LC_NUMERIC, "C");

    CWQDApp app;
    if (!app.InitInstance(QApplication::arguments())) {
        return 1;
    }
    return application.exec();
}
