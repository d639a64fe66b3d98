/*
 * Builds the panel's widgets once and then repaints them from device data. The build methods run
 * in the constructor and store the widgets in the panel's members, which the refresh methods write
 * to later. refreshContext and refreshVersions read the shared image_, while refreshJki gets its
 * bytes from the caller. Clicks go the other way, as the signals serviceSwitched and allOn. A
 * click on a service button also starts Timer1, and while it runs refreshContext does not touch
 * the state or caption of those buttons.
 */
#include "exchange/windows/status_panel.h"
#include "exchange/windows/bgr.h"
#include "exchange/windows/port_combo.h"
#include "model/device_image.h"
#include "model/format.h"
#include "modules/windows/vrxled.h"
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A lamp with its caption to the right.
QWidget* lampWithCaption(TVrxLed*& led, const char* name, const QString& caption, QWidget* parent)
{
    // The caller's pointer led is filled here, but the lamp belongs to box, and box to parent, so
    // the caller must not delete it.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    led = new TVrxLed(box);
    led->setObjectName(QString::fromLatin1(name));
    row->addWidget(led);
    row->addWidget(new QLabel(caption, box));
    // The stretch takes the spare width, so the lamp and its caption stay together on the left.
    row->addStretch();
    return box;
}

QLabel* namedLabel(const char* name, QWidget* parent)
{
    // Before the first answer a label shows its own name, as designed.
    auto* l = new QLabel(QString::fromLatin1(name), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void setTextIfChanged(QLabel* l, const QString& text)
{
    if (l->text() != text)
        l->setText(text);
}

// Keeps the place of a hidden list so the panel does not jump.
void keepPlaceWhenHidden(QWidget* w)
{
    // sizePolicy() returns a copy, so the change counts only once it is set back.
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

// Shows the list and its label while the word is not 0, item i checked for bit i.
void showBits(QLabel* label, QListWidget* list, uint16_t bits)
{
    const bool visible = bits != 0;
    // isHidden() tells the widget's own flag and not whether it is on the screen, so the test also
    // holds while the whole panel is not shown. When hidden equals the wanted visibility, the
    // state is the opposite of what it should be and is flipped, for the list and its label
    // together.
    if (list->isHidden() == visible) {
        list->setVisible(visible);
        label->setVisible(visible);
    }
    // With a word of 0 the check marks keep their old values unseen; the loop below corrects them
    // at the next word that is not 0.
    if (!visible)
        return;
    for (int i = 0; i < list->count(); ++i) {
        // Bit 0 belongs to the first item: with bits = 0x0005 items 0 and 2 are checked and the
        // rest are not.
        const Qt::CheckState s = (bits >> i) & 1 ? Qt::Checked : Qt::Unchecked;
        if (list->item(i)->checkState() != s)
            list->item(i)->setCheckState(s);
    }
}
} // namespace

TStatusPanel::TStatusPanel(TDeviceImage& image, QWidget* parent) : QWidget(parent), image_(image)
{
    setObjectName(QStringLiteral("status_panel"));
    // Made without a parent; addLayout below hands it to the panel's own layout.
    auto* top = new QHBoxLayout;
    top->addWidget(buildVersions(), 3);
    top->addWidget(buildDisplay(), 3);
    top->addWidget(buildLinkLamps(), 1);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addLayout(top);
    // This row alone has a stretch factor, so the service lists take the spare height when the
    // window grows.
    box->addWidget(buildServices(), 1);
    box->addWidget(buildSignals());

    // Timer1 runs once for a second after a service button was clicked, and
    // once at start.
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setSingleShot(true);
    Timer1.setInterval(1000);
    // Because of this start, a context that arrives within the first second fills the lamps and
    // lists but leaves the service buttons in their initial state.
    Timer1.start();
}

QWidget* TStatusPanel::buildVersions()
{
    auto* g = new QGroupBox(QStringLiteral("Версия ВПО, часы ПРЦ"), this);
    g->setObjectName(QStringLiteral("GroupBox1"));
    lblVerBu = namedLabel("lblVerBu", g);
    lblRevBu = namedLabel("lblRevBu", g);
    lblVerPui = namedLabel("lblVerPui", g);
    lblRevPui = namedLabel("lblRevPui", g);
    lblDataTime = namedLabel("lblDataTime", g);
    QFont f = lblDataTime->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    lblDataTime->setFont(f);
    btnWriteClock = new QToolButton(g);
    btnWriteClock->setObjectName(QStringLiteral("btnWriteClock"));
    btnWriteClock->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* grid = new QGridLayout(g);
    grid->addWidget(lblVerBu, 0, 0);
    grid->addWidget(lblRevBu, 0, 1);
    grid->addWidget(lblVerPui, 1, 0);
    grid->addWidget(lblRevPui, 1, 1);
    grid->addWidget(lblDataTime, 2, 0, 1, 2);
    grid->addWidget(btnWriteClock, 3, 0, 1, 2, Qt::AlignLeft);
    return g;
}

QWidget* TStatusPanel::buildDisplay()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Sunken);
    // Without this the frame would not paint the Window colour that setPanelColor puts into its
    // palette.
    Panel1->setAutoFillBackground(true);
    // Panel1 must already exist, as setPanelColor changes its palette. This colour stays until
    // setPanelColor is called again, for instance by refreshJki.
    setPanelColor(BGR_GREEN);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 1.4);
    mono.setBold(true);
    auto* box = new QVBoxLayout(Panel1);
    box->setSpacing(0);
    for (size_t i = 0; i < lbl_Str.size(); ++i) {
        lbl_Str[i] = new QLabel(Panel1);
        // Object names count from 1 while the array counts from 0, so lbl_Str[0] is named
        // lbl_Str1.
        lbl_Str[i]->setObjectName(QStringLiteral("lbl_Str%1").arg(i + 1));
        lbl_Str[i]->setFont(mono);
        // By default QLabel guesses the format, and display text that looks like markup would be
        // drawn as rich text.
        lbl_Str[i]->setTextFormat(Qt::PlainText);
        box->addWidget(lbl_Str[i]);
    }
    return Panel1;
}

QWidget* TStatusPanel::buildLinkLamps()
{
    auto* w = new QWidget(this);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);

    auto* lamps = new QGroupBox(QStringLiteral("Связь"), w);
    lamps->setObjectName(QStringLiteral("gbLamp"));
    auto* grid = new QGridLayout(lamps);
    grid->addWidget(lampWithCaption(led_ser, "led_ser", QStringLiteral("Порт"), lamps), 0, 0);
    grid->addWidget(lampWithCaption(led_link, "led_link", QStringLiteral("Связь"), lamps), 0, 1);
    grid->addWidget(lampWithCaption(led_read, "led_read", QStringLiteral("Чтение"), lamps), 1, 0);
    grid->addWidget(lampWithCaption(led_write, "led_write", QStringLiteral("Запись"), lamps), 1, 1);
    col->addWidget(lamps);

    auto* port = new QGroupBox(QStringLiteral("Выбор порта"), w);
    port->setObjectName(QStringLiteral("gbCOM"));
    cbPort = new TPortCombo(port);
    cbPort->setObjectName(QStringLiteral("cbPort"));
    (new QVBoxLayout(port))->addWidget(cbPort);
    col->addWidget(port);
    return w;
}

TStatusPanel::TService TStatusPanel::buildService(const TServicePanelDef& def)
{
    TService s;
    // The box has no parent yet; buildServices puts it into its group. The other widgets are
    // created as its children, so they go with it.
    s.pan = new QGroupBox(QString::fromUtf8(def.caption));
    s.lamp = new TVrxLed(s.pan);
    s.condition = new QLabel(TXT_CONDITION, s.pan);
    s.button = new QToolButton(s.pan);
    s.button->setCheckable(true);
    s.button->setText(ON_OFF_CAPTION(false));
    s.button->setMinimumWidth(48);
    // The tag is kept on the button itself, and the click handler reads it back, so
    // serviceSwitched reports def.tag and not the panel's index.
    s.button->setProperty("Tag", def.tag);
    QFont bold = s.button->font();
    bold.setBold(true);
    s.button->setFont(bold);

    // label and list are references to fields of s, so one call creates and stores both widgets.
    // The order of items matters: showBits checks item i for bit i of the word.
    auto makeList = [&](const std::array<const char*, 16>& items, QLabel*& label, const QString& caption,
                        QListWidget*& list) {
        label = new QLabel(caption, s.pan);
        list = new QListWidget(s.pan);
        for (const char* text : items) {
            auto* item = new QListWidgetItem(QString::fromUtf8(text), list);
            item->setFlags(Qt::ItemIsEnabled); // shows the terminal's bits; not for editing
            item->setCheckState(Qt::Unchecked);
        }
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setFocusPolicy(Qt::NoFocus);
        list->setUniformItemSizes(true);
        list->setMinimumWidth(110);
        keepPlaceWhenHidden(list);
        keepPlaceWhenHidden(label);
        // Both start hidden and appear when showBits gets a word that is not 0. Their cells keep
        // their size meanwhile, thanks to keepPlaceWhenHidden.
        list->hide();
        label->hide();
    };
    makeList(def.alarms, s.alarmLabel, QStringLiteral("НЕИСПР."), s.alarms);
    makeList(def.warnings, s.warnLabel, QStringLiteral("ПРЕДУПР."), s.warnings);

    auto* grid = new QGridLayout(s.pan);
    auto* head = new QHBoxLayout;
    head->addWidget(s.lamp);
    head->addWidget(s.condition, 1);
    head->addWidget(s.button);
    grid->addLayout(head, 0, 0, 1, 2);
    grid->addWidget(s.alarmLabel, 1, 0);
    grid->addWidget(s.warnLabel, 1, 1);
    grid->addWidget(s.alarms, 2, 0);
    grid->addWidget(s.warnings, 2, 1);
    grid->setRowStretch(2, 1);

    // The lambda captures this copy of the pointer, because s is a local that is gone once the
    // method returns.
    QToolButton* button = s.button;
    // A checkable button changes its state before clicked is emitted, so down is the new state.
    // start() restarts a running timer, so the second counts from the last click on any service
    // button. The caption is set here at once, since refreshContext leaves it alone while the
    // timer runs.
    connect(button, &QToolButton::clicked, this, [this, button](bool down) {
        Timer1.start();
        button->setText(ON_OFF_CAPTION(down));
        emit serviceSwitched(button->property("Tag").toInt(), down);
    });
    return s;
}

QWidget* TStatusPanel::buildServices()
{
    auto* g = new QGroupBox(QStringLiteral("Состояние служб"), this);
    g->setObjectName(QStringLiteral("GroupBox2"));
    auto* row = new QHBoxLayout(g);
    // Both arrays go by the same index as SERVICE_PANELS and services, so a new or moved panel has
    // to change in all of them at the same position.
    static const std::array<const char*, N_SERVICE_PANELS> names = {"super", "prm", "prd", "kd"};
    static const std::array<const char*, N_SERVICE_PANELS> buttons = {"sbSuperOff", "sbPrmOff", "sbPrdOff", "sbKdOff"};
    for (size_t i = 0; i < services.size(); ++i) {
        TService s = buildService(SERVICE_PANELS[i]);
        const QString n = QString::fromLatin1(names[i]);
        s.pan->setParent(g);
        s.pan->setObjectName(i == PANEL_SUPER ? QStringLiteral("pan_super") : QStringLiteral("pan_") + n);
        s.condition->setObjectName(QStringLiteral("lbl_cond_") + n);
        s.button->setObjectName(QString::fromLatin1(buttons[i]));
        s.lamp->setObjectName(QStringLiteral("led_cond_") + n);
        s.alarms->setObjectName(QStringLiteral("clb_alarm_") + n);
        s.alarmLabel->setObjectName(QStringLiteral("lbl_alarm_") + n);
        s.warnings->setObjectName(QStringLiteral("clb_warning_") + n);
        s.warnLabel->setObjectName(QStringLiteral("lbl_warn_") + n);
        row->addWidget(s.pan);
        // TService holds only pointers, so the stored copy refers to the same widgets.
        services[i] = s;
    }
    return g;
}

QWidget* TStatusPanel::buildSignals()
{
    auto* g = new QGroupBox(QStringLiteral("Сигнализация"), this);
    g->setObjectName(QStringLiteral("pan_common_signals"));
    auto* row = new QHBoxLayout(g);
    row->addWidget(lampWithCaption(led_warn, "led_warn", QStringLiteral("ПРЕДУПР."), g));
    row->addWidget(lampWithCaption(led_alarm, "led_alarm", QStringLiteral("НЕИСПР."), g));
    row->addWidget(lampWithCaption(led_kch, "led_kch", QStringLiteral("КЧ"), g));
    row->addWidget(lampWithCaption(led_pa, "led_pa", QStringLiteral("ПА"), g));
    // The stretch between the lamps and the button pushes the button to the right edge.
    row->addStretch();

    sbOnAll = new QToolButton(g);
    sbOnAll->setObjectName(QStringLiteral("sbOnAll"));
    sbOnAll->setText(TXT_ON_ALL);
    sbOnAll->setToolTip(TXT_ON_ALL_HINT);
    // The style sheet's radius of 32px is half of this size, which makes the button round; the two
    // have to change together.
    sbOnAll->setFixedSize(64, 64);
    QFont f = sbOnAll->font();
    f.setBold(true);
    sbOnAll->setFont(f);
    // A round button with a red caption.
    sbOnAll->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 2px solid #808080;"
                                          " border-radius: 32px; background: #f0f0f0; }"
                                          "QToolButton:pressed { background: #d0d0d0; }")
                               .arg(bgrColor(ON_ALL_COLOR).name()));
    connect(sbOnAll, &QToolButton::clicked, this, &TStatusPanel::allOn);
    row->addWidget(sbOnAll);
    return g;
}

void TStatusPanel::setPanelColor(TBgr c)
{
    // Only the Window role of a copied palette is replaced, so the frame's other colours stay as
    // they are.
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, bgrColor(c));
    Panel1->setPalette(p);
}

TVrxLed* TStatusPanel::linkLed(TLinkLed which) const
{
    switch (which) {
    case TLinkLed::led_ser:
        return led_ser;
    case TLinkLed::led_link:
        return led_link;
    case TLinkLed::led_read:
        return led_read;
    case TLinkLed::led_write:
        return led_write;
    }
    // Reached only with a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new enumerator is not handled.
    return led_link;
}

void TStatusPanel::refreshContext()
{
    const TContext& c = image_.CONTEXT;
    // Without a result the label stays as it is; oldTime_ is the clock that the new one is
    // compared with.
    if (const auto text = CLOCK_UPDATE(c.CLOCK, oldTime_))
        lblDataTime->setText(*text);
    setTextIfChanged(lblVerBu, VER_BU_TEXT(c.VERSION));

    const TCommonLamps lamps = COMMON_LAMPS(c);
    led_warn->SetLed(lamps.warn);
    led_alarm->SetLed(lamps.alarm);
    led_kch->SetLed(lamps.kch);
    led_pa->SetLed(lamps.pa);

    for (size_t i = 0; i < services.size(); ++i) {
        const TService& s = services[i];
        const TServiceView v = SERVICE_VIEW(c, TServicePanel(i));
        s.lamp->SetLed(v.lamp);
        // While Timer1 runs the button keeps what the click set, because a polled context may
        // still carry the state from before it. The lamp, the condition and the lists are not held
        // back. setChecked does not emit clicked, so an update from the device is not sent back as
        // a switch by the user.
        if (!Timer1.isActive() && (s.button->isChecked() != v.on || s.button->text() != v.buttonCaption)) {
            s.button->setChecked(v.on);
            s.button->setText(v.buttonCaption);
        }
        setTextIfChanged(s.condition, v.condition);
        showBits(s.alarmLabel, s.alarms, v.alarm);
        showBits(s.warnLabel, s.warnings, v.warning);
    }
}

void TStatusPanel::refreshJki(const QByteArray& bytes)
{
    const auto lines = JKI_LINES(bytes);
    // The loop goes by the number of lines and not of labels, so JKI_LINES must not give more than
    // the four that lbl_Str can take.
    for (size_t i = 0; i < lines.size(); ++i)
        setTextIfChanged(lbl_Str[i], lines[i]);
    // The colour is set on each answer, even when the text is the same, so it also returns after
    // someone else changed it.
    setPanelColor(BGR_LIME);
}

void TStatusPanel::refreshVersions()
{
    // Revisions of both units come from REVPUI, so lblRevBu is filled here, while lblVerBu beside
    // it comes from CONTEXT in refreshContext.
    const TRevPui& r = image_.REVPUI;
    setTextIfChanged(lblVerPui, VER_PUI_TEXT(r.VER));
    setTextIfChanged(lblRevPui, REV_TEXT(r.REV));
    setTextIfChanged(lblRevBu, REV_TEXT(r.REV_BU));
}
