#pragma once
// largon-cli: the terminal from scripts. Every command goes through the core
// the program uses — the exchange controller for the link, the blocks and the
// read-all, the archive and event-file code for the files, the editors'
// rules for the checks — and needs no window.
#include "cli_io.h"

#include <QString>
#include <QStringList>

// Runs one command line (the arguments after the program's name) in an
// environment; returns the exit status (TCliExit). Needs a QCoreApplication.
int runCli(const QStringList& args, TCliEnv& env);

// The program's folder for "config.ini", "serial.ini" and "Files/": the
// executable's folder when it may be written, else the user's configuration
// folder — the same folder the program uses.
QString defaultCliHome();
