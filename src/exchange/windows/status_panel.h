#pragma once
// The control unit's status panel on the right of the main window: versions
// and clock, the front panel's display, the link lamps and port choice, the
// four service panels with their work/idle buttons, the common signal lamps
// and the round "ПУСК" button. What it shows comes from exchange/status_view.h;
// the buttons only report which service the user switched.
#include "exchange/forms.h"
#include "exchange/status_view.h"
#include <QTimer>
#include <QWidget>
#include <array>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QToolButton;
class TDeviceImage;
class TPortCombo;
class TVrxLed;

class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit TStatusPanel(TDeviceImage& image, QWidget* parent = nullptr);

    // REFRESH_CONTEXT: the context in the device image was renewed.
    void refreshContext();
    // REFRESH_JKI: the front panel's display answer.
    void refreshJki(const QByteArray& bytes);
    // Background of the front-panel display (dark green after a serial close).
    void setPanelColor(TBgr c);
    // The version and revision labels from the device image.
    void refreshVersions();
    TVrxLed* linkLed(TLinkLed which) const;
    // Timer1: while it runs the polled context leaves the service buttons alone.
    QTimer& timer1() { return Timer1; }

    // "Связь"
    TVrxLed* led_ser;
    TVrxLed* led_link;
    TVrxLed* led_read;
    TVrxLed* led_write;
    // "Выбор порта"
    TPortCombo* cbPort;
    // Front-panel display.
    QFrame* Panel1;
    std::array<QLabel*, 4> lbl_Str;
    // "Версия ВПО, часы ПРЦ"
    QLabel* lblVerBu;
    QLabel* lblVerPui;
    QLabel* lblDataTime;
    QLabel* lblRevBu;
    QLabel* lblRevPui;
    QToolButton* btnWriteClock; // shows aWriteClock
    // One service panel ("Супервизор", "ПА ПРМ", "ПА ПРД", "Связь, данные").
    struct TService {
        QGroupBox* pan;
        QLabel* condition;
        QToolButton* button; // down = in work
        TVrxLed* lamp;
        QLabel* alarmLabel;
        QListWidget* alarms;
        QLabel* warnLabel;
        QListWidget* warnings;
    };
    std::array<TService, N_SERVICE_PANELS> services;
    // "Сигнализация"
    TVrxLed* led_warn;
    TVrxLed* led_alarm;
    TVrxLed* led_kch;
    TVrxLed* led_pa;
    QToolButton* sbOnAll;

signals:
    // A service button was clicked: its tag (1, 2, 3, 5) and whether it is now down.
    void serviceSwitched(int tag, bool on);
    // The round button: every service into work.
    void allOn();

private:
    QWidget* buildVersions();
    QWidget* buildDisplay();
    QWidget* buildLinkLamps();
    QWidget* buildServices();
    QWidget* buildSignals();
    TService buildService(const TServicePanelDef& def);

    TDeviceImage& image_;
    QTimer Timer1;
    TClock oldTime_; // the clock last shown (seconds and up)
};
