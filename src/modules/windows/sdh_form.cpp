/*
 * Shows one slot's SDH record on lamps and controls and turns the edited controls back into a
 * record to write. Settings go round a loop: showParam() unpacks the image's PARAM_SDH into shown_
 * and rows_, the user edits, controls() collects the result and settingsPayload() packs it. Status
 * goes one way, from CONTEXT_SDH to the lamps and labels in showContext(). The time-slot lamps
 * hold no state of their own: they picture rows_, so whatever changes rows_ must call showRows()
 * afterwards.
 */
#include "modules/windows/sdh_form.h"

#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Caption order is lamp order: showContext() sets portLamps_[p] from view.portLamps[p] by index,
// so moving a caption would put a state under the wrong name.
const QStringList PORT_LAMPS = {
    QStringLiteral("ПРД1"), QStringLiteral("ПРД2"), QStringLiteral("ПРМ1"), QStringLiteral("ПРМ2")};
// Entry i captions the box bound to signalling[i] and also ends its object name, so "FER" gives
// "chkFER".
const char* const SIGNAL_NAMES[N_SDH_SIGNALS] = {"FER", "CER", "CVE", "LFA", "SLIP"};
// Indexed by TSdhAddress, like seAddress_ and the address array of the settings. The order pairs
// transmitter and receiver port by port; showContext() hides three of the rows by enumerator and
// relies on it.
const char* const ADDRESS_CAPTIONS[4] = {"Сетевой адрес передатчика 1", "Сетевой адрес приемника 1",
    "Сетевой адрес передатчика 2", "Сетевой адрес приемника 2"};
// Indexed by TSdhRowId, as rows_ and slotLamps_ are.
const char* const ROW_TITLES[3] = {"Порт 1", "Порт 2", "Ретрансляция"};

// 32 lamps in a row under their numbers 1…32.
template <class Lamp>
QWidget* lampRow(std::array<Lamp*, 32>& lamps, QWidget* parent)
{
    // A template because the command lamps are TVrxLed and the time-slot lamps TClickLed. The
    // lamps become children of w, so the array only borrows them and must not delete them.
    auto* w = new QWidget(parent);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    QFont small = w->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    for (int k = 0; k < 32; ++k) {
        // Captions count from 1 and indexes from 0: lamps[0] stands under "1" and lamps[31] under
        // "32". The rest of the form uses the index.
        auto* n = new QLabel(QString::number(k + 1), w);
        n->setFont(small);
        n->setAlignment(Qt::AlignHCenter);
        grid->addWidget(n, 0, k, Qt::AlignHCenter);
        lamps[size_t(k)] = new Lamp(w);
        grid->addWidget(lamps[size_t(k)], 1, k, Qt::AlignHCenter);
    }
    return w;
}

} // namespace

// Builds the window from top to bottom: state, faults and test, commands, settings, time slots.
// Each widget gets a Qt parent that deletes it; the members are plain pointers for later access.
// The loops fill fixed arrays, and the show methods use their entries without a null check, so a
// new entry has to be created here too.
Tsdh_form::Tsdh_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::sdh, SDH_CAPTION, QStringLiteral("aCloseSdh"), parent)
{
    setObjectName(QStringLiteral("sdh_form"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* central = new QWidget(scroll);
    auto* v = new QVBoxLayout(central);

    // --- State ---
    auto* head = new QHBoxLayout;
    head->addWidget(buildHeader(false, false));
    head->addWidget(lampGroup(QStringLiteral("Режим"),
        {QStringLiteral("СИСТ."), QStringLiteral("ПА ПРМ"), QStringLiteral("ПА ПРД")}, modeLamps_, 3, central));
    head->addWidget(lampGroup(QStringLiteral("Состояние портов"), PORT_LAMPS, portLamps_, 4, central));
    head->addStretch();
    v->addLayout(head);

    auto* faults = new QHBoxLayout;
    faults->addWidget(lampGroup(QStringLiteral("ОБЩИЕ"), SDH_GENERAL_FAULTS, generalLamps_, 2, central));
    for (int port = 0; port < 2; ++port) {
        auto& lamps = port == 0 ? frame1Lamps_ : frame2Lamps_;
        QGroupBox* g = lampGroup(QStringLiteral("КАНАЛ%1").arg(port + 1), SDH_FRAME_FAULTS, lamps, 2, central);
        // The cast relies on lampGroup() having given the box a QGridLayout. rowCount(), taken
        // before anything is added, is the first free row: with 5 rows of fault lamps the BER lamp
        // goes to row 5 and the three counter labels to rows 6, 7 and 8.
        auto* grid = static_cast<QGridLayout*>(g->layout());
        const int row = grid->rowCount();
        berLamps_[size_t(port)] = new TVrxLed(g);
        grid->addWidget(berLamps_[size_t(port)], row, 0);
        grid->addWidget(new QLabel(QStringLiteral("BER"), g), row, 1);
        lblErrSec_[size_t(port)] = new QLabel(g);
        lblCrc_[size_t(port)] = new QLabel(g);
        lblTimeReg_[size_t(port)] = new QLabel(g);
        lblErrSec_[size_t(port)]->setObjectName(QStringLiteral("lblErrSec%1").arg(port + 1));
        lblCrc_[size_t(port)]->setObjectName(QStringLiteral("lblCrc%1").arg(port + 1));
        grid->addWidget(lblErrSec_[size_t(port)], row + 1, 0, 1, 4);
        grid->addWidget(lblCrc_[size_t(port)], row + 2, 0, 1, 4);
        grid->addWidget(lblTimeReg_[size_t(port)], row + 3, 0, 1, 4);
        faults->addWidget(g);
    }
    faults->addWidget(buildTestGroup(central));
    faults->addStretch();
    v->addLayout(faults);

    auto* commands = new QGridLayout;
    for (int port = 0; port < 2; ++port) {
        // The receive boxes are kept in gbRx_ because showContext() may retitle them; the transmit
        // boxes keep their title and need no member.
        gbRx_[size_t(port)] = new QGroupBox(QStringLiteral("Приём"), central);
        gbRx_[size_t(port)]->setObjectName(QStringLiteral("gbRx%1").arg(port + 1));
        auto* rl = new QVBoxLayout(gbRx_[size_t(port)]);
        rl->addWidget(lampRow(commandLamps_[size_t(port)], gbRx_[size_t(port)]));
        commands->addWidget(gbRx_[size_t(port)], 0, port);
        auto* tx = new QGroupBox(QStringLiteral("Передача"), central);
        auto* tl = new QVBoxLayout(tx);
        // commandLamps_ holds receive 1, receive 2, transmit 1, transmit 2, hence the offset of 2:
        // port index 1 gives entry 3. showContext() copies view.commands in the same order.
        tl->addWidget(lampRow(commandLamps_[size_t(2 + port)], tx));
        commands->addWidget(tx, 1, port);
    }
    v->addLayout(commands);

    // --- Settings ---
    auto* params = new QGroupBox(QStringLiteral("Параметры"), central);
    auto* ph = new QHBoxLayout(params);
    auto* ports = new QGridLayout;
    ports->addWidget(new QLabel(QStringLiteral("Порт 1"), params), 0, 1);
    ports->addWidget(new QLabel(QStringLiteral("Порт 2"), params), 0, 2);
    // The order must match column[] below, which puts the combo boxes beside these captions by row
    // number.
    const QStringList rowNames = {QStringLiteral("ПРМ"), QStringLiteral("ПРД"), QStringLiteral("Синхронизация"),
        QStringLiteral("Интерфейс"), QStringLiteral("Протокол"), QStringLiteral("Порог BER")};
    for (int r = 0; r < rowNames.size(); ++r)
        ports->addWidget(new QLabel(rowNames[r], params), r + 1, 0);
    for (int port = 0; port < 2; ++port) {
        const size_t p = size_t(port);
        const QString n = QString::number(port + 1);
        // Port modes lie in one array of four indexed by the SDH_ enumerators, not per port like
        // the other settings. showParam() and controls() walk it from 0 to 3, so all four entries
        // must be filled here.
        cbPortMode_[size_t(port == 0 ? SDH_RX1 : SDH_RX2)] =
            makeCombo(QStringLiteral("cbPrm") + n, sdhPortModeDef(), params);
        cbPortMode_[size_t(port == 0 ? SDH_TX1 : SDH_TX2)] =
            makeCombo(QStringLiteral("cbPrd") + n, sdhPortModeDef(), params);
        cbClock_[p] = makeCombo(QStringLiteral("cbClock") + n, sdhClockDef(), params);
        cbMedium_[p] = makeCombo(QStringLiteral("cbMedium") + n, sdhMediumDef(), params);
        cbProtocol_[p] = makeCombo(QStringLiteral("cbProtocol") + n, sdhProtocolDef(), params);
        cbBer_[p] = makeCombo(QStringLiteral("cbBer") + n, sdhBerDef(), params);
        QComboBox* const column[6] = {cbPortMode_[size_t(port == 0 ? SDH_RX1 : SDH_RX2)],
            cbPortMode_[size_t(port == 0 ? SDH_TX1 : SDH_TX2)], cbClock_[p], cbMedium_[p], cbProtocol_[p], cbBer_[p]};
        for (int r = 0; r < 6; ++r)
            ports->addWidget(column[r], r + 1, port + 1);
    }
    ph->addLayout(ports);

    auto* general = new QFormLayout;
    cbSpeed = makeCombo(QStringLiteral("cbSpeed"), sdhSpeedDef(), params);
    cbUserType = makeCombo(QStringLiteral("cbUserType"), sdhUserTypeDef(), params);
    general->addRow(QStringLiteral("Скорость передачи команд"), cbSpeed);
    general->addRow(QStringLiteral("Тип пользовательских данных"), cbUserType);
    for (int i = 0; i < 4; ++i) {
        seAddress_[size_t(i)] = new QSpinBox(params);
        seAddress_[size_t(i)]->setObjectName(QStringLiteral("seAddress%1").arg(i));
        // Keeps an address within one byte. QSpinBox clamps what setValue() gives it, so
        // controls() cannot return a number outside 0 to 255. The object names count from 0 here,
        // unlike the port controls, which count from 1.
        seAddress_[size_t(i)]->setRange(0, 255);
        lblAddress_[size_t(i)] = new QLabel(QString::fromUtf8(ADDRESS_CAPTIONS[i]), params);
        general->addRow(lblAddress_[size_t(i)], seAddress_[size_t(i)]);
    }
    ph->addLayout(general);

    auto* signalling = new QGroupBox(QStringLiteral("Сигнализация"), params);
    auto* sl = new QVBoxLayout(signalling);
    for (int i = 0; i < N_SDH_SIGNALS; ++i) {
        chkSignal_[size_t(i)] = new QCheckBox(QString::fromLatin1(SIGNAL_NAMES[i]), signalling);
        chkSignal_[size_t(i)]->setObjectName(QStringLiteral("chk") + QString::fromLatin1(SIGNAL_NAMES[i]));
        sl->addWidget(chkSignal_[size_t(i)]);
    }
    ph->addWidget(signalling, 0, Qt::AlignTop);
    ph->addStretch();
    v->addWidget(params);

    auto* slotBox = new QGroupBox(QStringLiteral("Тайм-слоты"), central);
    auto* sg = new QGridLayout(slotBox);
    for (int r = 0; r < 3; ++r) {
        const auto row = TSdhRowId(r);
        sg->addWidget(new QLabel(QString::fromUtf8(ROW_TITLES[r]), slotBox), r, 0);
        sg->addWidget(lampRow(slotLamps_[size_t(r)], slotBox), r, 1);
        // row and k are captured by value, since the loop variables are gone when a click arrives;
        // this captures the window, which is also the connection's context object.
        for (int k = 0; k < 32; ++k)
            connect(
                slotLamps_[size_t(r)][size_t(k)], &TClickLed::clicked, this, [this, row, k] { slotClicked(row, k); });
        auto* on = new QPushButton(QStringLiteral("ВКЛ"), slotBox);
        auto* off = new QPushButton(QStringLiteral("ВЫКЛ"), slotBox);
        on->setObjectName(QStringLiteral("btnOn%1").arg(r + 1));
        off->setObjectName(QStringLiteral("btnOff%1").arg(r + 1));
        connect(on, &QPushButton::clicked, this, [this, row] { rowAll(row, true); });
        connect(off, &QPushButton::clicked, this, [this, row] { rowAll(row, false); });
        sg->addWidget(on, r, 2);
        sg->addWidget(off, r, 3);
    }
    // The empty fifth column takes the spare width, so the lamps and buttons stay together at the
    // left.
    sg->setColumnStretch(4, 1);
    v->addWidget(slotBox);

    v->addStretch();
    scroll->setWidget(central);
    // The time slots are part of the same settings record as the parameters, so both boxes are
    // watched for the one block.
    watchEdits(params, paramBlock());
    watchEdits(slotBox, paramBlock());
    setCentralWidget(scroll);

    // The permissions are passed as functions, not values, so that they are worked out from the
    // link and the supervisor mode of the moment. The last function reads the test group when it
    // runs, not now.
    addStandardActions([this] { return blockActions().wrParam; }, [this] { return blockActions().wrControlReg; },
        [this] { writeControlRegister(QStringLiteral("wrControlReg_sdh"), testRegister(testGroup())); });
    // Stays after all the building above, because showing data touches the lamps, combo boxes and
    // labels.
    showStored();
    resize(1280, 900);
}

QString Tsdh_form::caption() const
{
    return SDH_CAPTION;
}

// Worked out anew on every call and never stored, so the test group and the write actions cannot
// follow different modes.
TBlockActions Tsdh_form::blockActions() const
{
    return sdhActions(linked(), unitMode().SUPER);
}

// Redraws the status half of the window from the shown slot's context record; the setting values
// and rows_ are left alone, so a status update does not undo edits in progress.
void Tsdh_form::showContext()
{
    const TContext_sdh& c = ex_.image().CONTEXT_SDH[size_t(shownSlot())];
    const TSdhContextView view = contextView(c);
    showHeader(view.block, view.version, {});
    showLamps(modeLamps_, view.modeLamps);
    for (size_t p = 0; p < 4; ++p)
        if (view.portLamps[p]) // a port in test keeps its lamp
            portLamps_[p]->SetLed(*view.portLamps[p]);
    showLamps(generalLamps_, view.general);
    showLamps(frame1Lamps_, view.frame1);
    showLamps(frame2Lamps_, view.frame2);
    for (size_t p = 0; p < 2; ++p)
        berLamps_[p]->SetLed(view.ber[p]);
    for (size_t r = 0; r < 4; ++r)
        for (size_t k = 0; k < 32; ++k)
            commandLamps_[r][k]->SetLed(view.commands[r][k]);
    lblErrSec_[0]->setText(view.errSec1);
    lblErrSec_[1]->setText(view.errSec2);
    lblCrc_[0]->setText(view.crc1);
    lblCrc_[1]->setText(view.crc2);
    lblTimeReg_[0]->setText(view.timeReg1);
    lblTimeReg_[1]->setText(view.timeReg2);
    // Older firmware has no receive addresses and no second transmitter address.
    for (TSdhAddress a : {ADR_PRM1, ADR_PRD2, ADR_PRM2}) {
        // Set in both directions, so the rows return when a slot with newer firmware is shown. The
        // address of transmitter 1 is not in the list and stays visible.
        seAddress_[size_t(a)]->setVisible(view.addressesShown);
        lblAddress_[size_t(a)]->setVisible(view.addressesShown);
    }
    if (view.addressesShown) {
        gbRx_[0]->setTitle(view.rx1Caption);
        gbRx_[1]->setTitle(view.rx2Caption);
    }
    const TBlockActions a = blockActions();
    gbTest->setEnabled(a.testGroup);
    updateActions();
}

// Loads the stored settings into the controls, replacing edits not yet written. The unpacked
// record also stays in shown_, where controls() starts from it.
void Tsdh_form::showParam()
{
    shown_ = unpack(ex_.image().PARAM_SDH[size_t(shownSlot())]);
    for (size_t i = 0; i < 4; ++i)
        showCombo(cbPortMode_[i], sdhPortModeDef(), shown_.portMode[i]);
    for (size_t p = 0; p < 2; ++p) {
        showCombo(cbMedium_[p], sdhMediumDef(), shown_.medium[p]);
        showCombo(cbClock_[p], sdhClockDef(), shown_.clock[p]);
        showCombo(cbProtocol_[p], sdhProtocolDef(), shown_.protocol[p]);
        showCombo(cbBer_[p], sdhBerDef(), shown_.ber[p]);
    }
    showCombo(cbSpeed, sdhSpeedDef(), shown_.speed);
    showCombo(cbUserType, sdhUserTypeDef(), shown_.userType);
    for (size_t i = 0; i < size_t(N_SDH_SIGNALS); ++i)
        setCheckedQuietly(chkSignal_[i], shown_.signalling[i]);
    for (size_t i = 0; i < 4; ++i) {
        // Without the blocker setValue() would emit valueChanged, and showing a stored address
        // would look like an edit. It lasts for one pass of the loop.
        const QSignalBlocker quiet(seAddress_[i]);
        seAddress_[i]->setValue(shown_.address[i]);
    }
    // Clicks change this working copy; shown_ keeps the rows as they were unpacked.
    rows_ = shown_.rows;
    showRows();
}

void Tsdh_form::showRows()
{
    for (size_t r = 0; r < 3; ++r)
        for (size_t k = 0; k < 32; ++k)
            slotLamps_[r][k]->SetLed(rows_[r][k]);
}

// Starts from a copy of shown_, so a field without a control keeps its stored value, then
// overwrites what the controls hold. The rows come from rows_, not from the lamps.
TSdhParamState Tsdh_form::controls() const
{
    TSdhParamState s = shown_;
    for (size_t i = 0; i < 4; ++i)
        s.portMode[i] = readCombo(cbPortMode_[i], sdhPortModeDef());
    for (size_t p = 0; p < 2; ++p) {
        s.medium[p] = readCombo(cbMedium_[p], sdhMediumDef());
        s.clock[p] = readCombo(cbClock_[p], sdhClockDef());
        s.protocol[p] = readCombo(cbProtocol_[p], sdhProtocolDef());
        s.ber[p] = readCombo(cbBer_[p], sdhBerDef());
    }
    s.speed = readCombo(cbSpeed, sdhSpeedDef());
    s.userType = readCombo(cbUserType, sdhUserTypeDef());
    for (size_t i = 0; i < size_t(N_SDH_SIGNALS); ++i)
        s.signalling[i] = chkSignal_[i]->isChecked();
    for (size_t i = 0; i < 4; ++i)
        s.address[i] = seAddress_[i]->value();
    s.rows = rows_;
    return s;
}

// k counts from 0, so the lamp under "5" gives k = 4. In the port 1 row a click may change many
// slots: the new row is planned from controls(), that is, from the speed and data type now on
// screen even if not yet written. In the other rows only slot k flips.
void Tsdh_form::slotClicked(TSdhRowId row, int k)
{
    if (row == ROW_PORT1)
        rows_[ROW_PORT1] = planPort1Click(controls(), k);
    else
        toggleSlot(rows_[size_t(row)], k);
    showRows();
}

// Replaces the whole row at once. This holds for port 1 too: planPort1Click() is not consulted
// here.
void Tsdh_form::rowAll(TSdhRowId row, bool on)
{
    rows_[size_t(row)] = on ? slotRowAllOn() : slotRow(0);
    showRows();
}

// Packs the controls over a copy of the stored record; the image itself is not changed. A result
// held by pack() is returned as the payload in place of the block, otherwise the filled copy is
// sent.
TPayload Tsdh_form::settingsPayload() const
{
    TParam_sdh p = ex_.image().PARAM_SDH[size_t(shownSlot())];
    if (const TPackResult r = pack(controls(), p))
        return *r;
    return settingsBlock(p);
}
