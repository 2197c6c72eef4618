// The stand-in engine program. Its subcommands arrive with the agent store; until then it
// refuses every command the way the app expects a failed launch to look.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "zephle: no subcommand\n";
        return 2;
    }
    err << "zephle: unknown subcommand " << args.at(1) << "\n";
    return 2;
}
