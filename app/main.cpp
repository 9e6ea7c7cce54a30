#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    std::fputs("main_nonmas()\n", stderr);
    QApplication application(argc, argv);
    return application.exec();
}
