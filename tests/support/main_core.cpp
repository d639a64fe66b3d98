// Test entry for the core: a QCoreApplication exists so timers, QObjects and
// queued deliveries work; tests drive the event loop explicitly when they need it.
#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
