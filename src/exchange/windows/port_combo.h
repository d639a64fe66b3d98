#pragma once
// The port combo of the status panel. Its list is filled anew each time it
// opens (the owner rescans the machine in aboutToShowList); each entry shows
// the tty in the edit field and, in the list, the adapter and its stable name
// too, so that two adapters can be told apart. A port outside the list (a
// pseudo-terminal) can be typed. While the link runs over TCP the combo shows
// the peer's address and takes no choice.
#include "link/port_list.h"
#include <QComboBox>
#include <vector>

class TPortCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TPortCombo(QWidget* parent = nullptr);

    // The entries of the list; the text in the edit field stays.
    void setPorts(const std::vector<TSerialPortInfo>& ports);
    // Shows the chosen port without reporting it as a new choice.
    void showPort(const QString& text);
    // Shows the TCP peer ("host:port"); nothing can be chosen meanwhile.
    void showTcp(const QString& address);
    bool showsTcp() const { return tcp_; }
    // The line an entry shows in the opened list.
    static constexpr int LabelRole = Qt::UserRole + 1;

    void showPopup() override;

signals:
    // The list is about to open: the owner gives it the ports present now.
    void aboutToShowList();
    // The user chose or typed a port.
    void portChosen(const QString& name);

private:
    bool tcp_ = false;
};
