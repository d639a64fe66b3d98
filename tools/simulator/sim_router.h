#pragma once
// The simulated terminal's command router: the routing table it starts with,
// the check it applies to a table the program writes (a structurally broken
// table is refused, as the terminal does, so the program's refusals and
// failures can be tried), and the indication lamps that follow the commands
// its journal reports through that table.
#include "sim_terminal.h"
#include <QByteArray>
#include <QString>
#include <vector>

// The table the terminal starts with (225 bytes, two pages): inputs "Вх",
// "ЦК", "ОК1", "ПРМ"; outputs "Вых", "ЦК", "ОК1", "ПРД"; each of the input
// module's 32 commands into the transmitter in a record of its own, the
// receiver's first eight into the output module and the digital channel, its
// command 9 into two commands of ОК1, and ОК1's first four into the digital
// channel.
QByteArray SIM_ROUTER_DEFAULT();

// Why a written table is refused (empty when it is taken): a table that with
// its checksum word passes 1000 bytes, device lists that cannot be read, any
// record that breaks a rule, a missing end record, or bytes after it.
QString SIM_ROUTER_REFUSAL(const QByteArray& table);

// The 160-byte indication context: the receiver's last command (until the
// journal says it is over) lit where it enters the router and at every output
// the table sends it to; the transmitter's last command lit at the router's
// transmitter output and at the inputs that the table routes into it.
QByteArray SIM_INDIK(const std::vector<TSimEvent>& events, const QByteArray& table);
