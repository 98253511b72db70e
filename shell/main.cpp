/*
 * Starts Qt under the program's name, takes the program path off the arguments and returns the
 * result of the application object's run.
 */
#include "shell/app/Rud4App.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vistrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vistrel"));
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    shell::CRud4App application;
    return application.Run(app, arguments);
}
