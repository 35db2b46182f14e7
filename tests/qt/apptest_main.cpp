// The program driven through its real widgets on Qt's offscreen platform:
// every test class of the files linked with this one (the widget tests in
// app_tests, rotation-render's parts in render_tests), in one process with
// the program's own application object.
//
//   app_tests                       every test of every class
//   app_tests NAME[:TAG]... [-OPT]  the functions named, in whichever class
//                                   has them; options go to every class
//   ROTATION_TEST_CLASS=DrawTest app_tests ...   one class alone
#include "apptest.h"

#include <QProcess>
#include <QSet>

#include <cstdio>

namespace {

// The test functions of a test class, by name.
QSet<QByteArray> FunctionsOf(const QObject &test)
{
    QSet<QByteArray> names;
    const QMetaObject *meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Slot)
            names.insert(meta->method(i).name());
    return names;
}

// A test function's name, without the data tag.
QByteArray FunctionName(const QByteArray &arg)
{
    const qsizetype colon = arg.indexOf(':');
    return colon < 0 ? arg : arg.left(colon);
}

} // namespace

int main(int argc, char **argv)
{
    TGuardedQApplication app(argc, argv);
    const QString scenario = qEnvironmentVariable("ROTATION_TEST_CHILD");
    if (!scenario.isEmpty() && apptest::ChildScenario())
        return apptest::ChildScenario()(scenario);

    const QByteArray onlyClass = qgetenv("ROTATION_TEST_CLASS");
    std::vector<std::unique_ptr<QObject>> tests;
    for (const apptest::TFactory &make : apptest::TestClasses()) {
        std::unique_ptr<QObject> test = make();
        if (onlyClass.isEmpty() || onlyClass == test->metaObject()->className())
            tests.push_back(std::move(test));
    }

    // Qt Test lists functions or data tags and ends the process there: each
    // class lists its own in a child.
    const QStringList arguments = app.arguments().mid(1);
    if (onlyClass.isEmpty() &&
        (arguments.contains(QLatin1String("-functions")) || arguments.contains(QLatin1String("-datatags")))) {
        for (const auto &test : tests) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ROTATION_TEST_CLASS"), QLatin1String(test->metaObject()->className()));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), arguments);
            if (!child.waitForFinished(60000) || child.exitCode() != 0)
                return 1;
        }
        return 0;
    }
    QSet<QByteArray> allFunctions;
    for (const auto &test : tests)
        allFunctions.unite(FunctionsOf(*test));

    // A test function named on the command line goes to its own class
    // alone; anything else (options and their values) to every class.
    QList<QByteArray> common, named;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        (allFunctions.contains(FunctionName(arg)) ? named : common).append(arg);
    }
    int status = 0;
    for (const auto &test : tests) {
        const QSet<QByteArray> mine = FunctionsOf(*test);
        QList<QByteArray> args{QByteArray(argv[0])};
        args += common;
        bool any = named.isEmpty();
        for (const QByteArray &name : named)
            if (mine.contains(FunctionName(name))) {
                args.append(name);
                any = true;
            }
        if (!any)
            continue;
        std::vector<char *> argvOfClass;
        for (QByteArray &a : args)
            argvOfClass.push_back(a.data());
        status |= QTest::qExec(test.get(), static_cast<int>(argvOfClass.size()), argvOfClass.data());
    }
    return status;
}
