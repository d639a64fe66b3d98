/*
 * Shows the state, settings and sensor coefficients of the amplifier in the window's slot, and
 * sends settings, coefficients, a reset and a line-filter calibration. Incoming records reach the
 * controls through recordChanged: the context by REFRESH_CONTEXT, the settings by REFRESH_PARAM,
 * and the coefficients by way of shown_, which is also needed to pack them again. The settings
 * shown in the controls feed back into the header and into the choice of visible controls. A
 * calibration holds calibrating_ set from its queued write until the line-filter coefficients
 * arrive or a step fails.
 */
#include "modules/windows/um_form.h"
#include "auxiliary/bmk_context.h"
#include "auxiliary/windows/bmk_commands.h"
#include "exchange/dispatch.h"
#include "exchange/exchange.h"
#include "model/device_image.h"
#include "modules/um_block.h"
#include "modules/windows/block_controls.h"
#include "modules/windows/vrxled.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

// A change of the lamp count stops the build here. buildControls and REFRESH_CONTEXT index led_
// and ledCaption_ up to N_UM_LAMPS, so those arrays must hold that many.
static_assert(N_UM_LAMPS == 24);

// The coefficients as last unpacked, for the amplifier and for the line filter. writeCoefs hands
// them to PACK_KOEF_UM together with the edited texts. The destructor is defined below this type
// because deleting it through the smart pointer needs the complete definition.
struct Tum_form::TShown {
    TUmCoefs um, lf;
};

namespace {

// Stands in when the window has no valid slot. context() returns a reference to it, so it must
// outlive the call.
const TContext_um NO_CONTEXT{};

// A grid of captions and value fields, two pairs to a row.
class TFieldGrid {
public:
    // The box owns the layout, so a TFieldGrid can be a local variable that ends with
    // buildControls while its fields live on.
    TFieldGrid(QGroupBox* box) : box_(box), grid_(new QGridLayout(box)) { grid_->setHorizontalSpacing(6); }
    // The caption's label is handed out only on request, for captions that must be hidden later,
    // as with the two fans.
    QLineEdit* add(const QString& caption, const char* name, QLabel** label = nullptr)
    {
        auto* l = new QLabel(caption, box_);
        QLineEdit* ed = makeValueField(QString::fromLatin1(name), box_);
        // The sixth field has n_ = 5, so its caption goes to row 2, column 2 and its edit to
        // column 3.
        const int row = n_ / 2, col = (n_ % 2) * 2;
        grid_->addWidget(l, row, col);
        grid_->addWidget(ed, row, col + 1);
        ++n_;
        if (label)
            *label = l;
        return ed;
    }

private:
    QGroupBox* box_;
    QGridLayout* grid_;
    int n_ = 0;
};

void showOptional(QLineEdit* ed, const std::optional<QString>& text)
{
    // Without a value the field keeps its previous text; it is not cleared.
    if (text)
        ed->setText(*text);
}

} // namespace

Tum_form::Tum_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::um, QStringLiteral("УМ"), QStringLiteral("aCloseUm"), parent)
    , image_(ex.image())
    , shown_(std::make_unique<TShown>())
{
    setObjectName(QStringLiteral("um_form"));
    status2_ = new QLabel(this);
    status2_->setObjectName(QStringLiteral("status2"));
    status2_->setMinimumWidth(200);
    statusBar()->addWidget(status2_, 1);
    // Panel 2 carries the confirmations of resets, coefficients and calibration.
    formLink().onText = [this](int panel, const QString& text) {
        // Panel 2 is the label made above by this window; the other panel numbers go to the form's
        // own setStatusText.
        if (panel == 2)
            status2_->setText(text);
        else
            setStatusText(panel, text);
    };
    // A calibration ends with the line-filter coefficients read back; a
    // calibration or a read-back that fails ends it too, so it can be tried again.
    formLink().onFailed = [this](const QString& id, int, int, bool retry) {
        // Both ids belong to one calibration, the write and the read-back that follows it.
        // Clearing the flag alone would not enable the button: updateActions has to evaluate the
        // conditions again.
        if (id == QLatin1String("wrULf_um") || id == QLatin1String("rdCoefLf_um")) {
            calibrating_ = false;
            updateActions();
        } else if (retry && id == QLatin1String("rdParam_um")) {
            // The settings are requested again only if the failure was reported with retry set;
            // otherwise the window keeps what it shows.
            readBlock(TBlockId::ParamUm);
        }
    };
    // The controls come first, because buildActions connects to btnReset and btnCalibr and adds
    // buttons to the layout of gbCoef.
    buildControls();
    buildActions();
    // REFRESH_CONTEXT reads the settings from the controls, which are not filled yet at this
    // point; REFRESH_PARAM then fills them and rewrites the mode text to match.
    REFRESH_CONTEXT();
    REFRESH_PARAM();
    resize(1000, 720);
}

Tum_form::~Tum_form()
{
    // These objects are deleted by hand in the destructor's body, which runs before the base
    // classes delete the child widgets, so the boxes they refer to still exist.
    for (TRadioGroup* g : {rgView, rgPower, rgVersion, rgPosition, rgLf, rgPn, rgTxOnly, rgTerm})
        delete g;
}

const TContext_um& Tum_form::context() const
{
    // The slot is checked for both bounds before it becomes an index; outside the range the
    // default context is shown instead.
    const int s = slot();
    return s >= 0 && size_t(s) < N_SLOTS_BMK ? image_.CONTEXT_UM[size_t(s)] : NO_CONTEXT;
}

void Tum_form::buildControls()
{
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);

    // The block header and its mode lamp.
    auto* header = new QHBoxLayout;
    lblBlock = new QLabel(central);
    lblBlock->setObjectName(QStringLiteral("lblBlock"));
    lblVersion = new QLabel(central);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblSoftware = new QLabel(central);
    lblSoftware->setObjectName(QStringLiteral("lblSoftware"));
    lblMode = new QLabel(central);
    lblMode->setObjectName(QStringLiteral("lblMode"));
    ledMode = new TVrxLed(central);
    ledMode->setObjectName(QStringLiteral("ledMode"));
    for (QWidget* w : std::initializer_list<QWidget*>{lblBlock, lblVersion, lblSoftware, ledMode, lblMode})
        header->addWidget(w);
    header->addStretch();
    top->addLayout(header);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* gbAmp = new QGroupBox(QStringLiteral("Параметры УМ"), central);
    TFieldGrid amp(gbAmp);
    edU = amp.add(QStringLiteral("U ум, В"), "edU");
    edI = amp.add(QStringLiteral("I ум, А"), "edI");
    edP = amp.add(QStringLiteral("P ум, Вт"), "edP");
    edR = amp.add(QStringLiteral("R ум, Ом"), "edR");
    edKpd = amp.add(QStringLiteral("КПД, %"), "edKpd");
    edF = amp.add(QStringLiteral("F ум, Гц"), "edF");
    edT = amp.add(QStringLiteral("T ум, град"), "edT");
    edUo = amp.add(QStringLiteral("U o, В"), "edUo");
    // The caption label is kept so that updateVisibility can hide it along with the field.
    edFan1 = amp.add(QStringLiteral("В1, об\\мин"), "edFan1", &lblFan[0]);
    edFan2 = amp.add(QStringLiteral("В2, об/мин "), "edFan2", &lblFan[1]);
    left->addWidget(gbAmp);

    auto* gbSupply = new QGroupBox(QStringLiteral("Питание"), central);
    TFieldGrid sup(gbSupply);
    edEpp = sup.add(QStringLiteral("+ Eп, В"), "edEpp");
    edEpn = sup.add(QStringLiteral("- Е п, В"), "edEpn");
    edIpp = sup.add(QStringLiteral("+ I п, А"), "edIpp");
    edIpn = sup.add(QStringLiteral("- I п, А"), "edIpn");
    edEpz = sup.add(QStringLiteral("+ E пз, В"), "edEpz");
    edEnz = sup.add(QStringLiteral("- Е пз, В"), "edEnz");
    edEp = sup.add(QStringLiteral("+ E, В"), "edEp");
    edIp = sup.add(QStringLiteral("+ I, А"), "edIp");
    edPpoPlus = sup.add(QStringLiteral("P по+, Вт"), "edPpoPlus");
    edPpoMinus = sup.add(QStringLiteral("P по-, Вт"), "edPpoMinus");
    edPo = sup.add(QStringLiteral("P о, Вт"), "edPo");
    edPeo = sup.add(QStringLiteral("P ео, Вт"), "edPeo");
    left->addWidget(gbSupply);

    auto* gbLine = new QGroupBox(QStringLiteral("Линия"), central);
    TFieldGrid line(gbLine);
    edUlin = line.add(QStringLiteral("U лин, В"), "edUlin");
    edIlin = line.add(QStringLiteral("I лин, А"), "edIlin");
    edRlf = line.add(QStringLiteral("Rлин по ЛФ, Ом"), "edRlf");
    edPlin = line.add(QStringLiteral("P лин , Вт"), "edPlin");
    edRlin = line.add(QStringLiteral("R лин, Ом"), "edRlin");
    left->addWidget(gbLine);
    left->addStretch();
    body->addLayout(left);

    // The signalling lamps.
    auto* middle = new QVBoxLayout;
    auto* gbLamps = new QGroupBox(QStringLiteral("Сигнализация"), central);
    auto* lg = new QGridLayout(gbLamps);
    lg->setVerticalSpacing(2);
    int row = 0;
    for (size_t i = 0; i < N_UM_LAMPS; ++i) {
        led_[i] = new TVrxLed(gbLamps);
        led_[i]->setObjectName(QStringLiteral("led%1").arg(i));
        ledCaption_[i] = new QLabel(QString::fromUtf8(UM_LAMP_DEFS[i].caption), gbLamps);
        ledCaption_[i]->setObjectName(QStringLiteral("lblLed%1").arg(i));
        lg->addWidget(led_[i], row, 0);
        lg->addWidget(ledCaption_[i], row, 1);
        // The text beside this lamp shares its row, in the third column, so it has to be placed
        // before row moves on.
        if (i == UM_POWER_ON) {
            lblPower = new QLabel(gbLamps);
            lblPower->setObjectName(QStringLiteral("lblPower"));
            lblPower->setStyleSheet(QStringLiteral("color: #c00000"));
            lg->addWidget(lblPower, row, 2);
        } else if (i == UM_FAULT) {
            lblFault = new QLabel(gbLamps);
            lblFault->setObjectName(QStringLiteral("lblFault"));
            lg->addWidget(lblFault, row, 2);
        }
        // A lamp that is not shown still gets its widgets, so led_ has no null entries, but it
        // does not use up a row. If lamp 5 is hidden at row 5, lamp 6 is placed in row 5 as well,
        // and the hidden widgets take no space.
        if (!UM_LAMP_DEFS[i].shown) {
            led_[i]->hide();
            ledCaption_[i]->hide();
        } else {
            ++row;
        }
    }
    // By now row is the first one after the shown lamps; the label spans the three columns.
    lblUin = new QLabel(gbLamps);
    lblUin->setObjectName(QStringLiteral("lblUin"));
    lg->addWidget(lblUin, row, 0, 1, 3);
    lg->setColumnStretch(2, 1);
    middle->addWidget(gbLamps);

    rgView = new TRadioGroup(QStringLiteral("rgView"), QStringLiteral("Вид сигнализации"), UM_VIEW_ITEMS, central);
    rgView->setChecked(int(TUmView::current));
    // idClicked comes from the user's clicks and not from setChecked, so choosing the initial view
    // above starts no read.
    QObject::connect(rgView->group(), &QButtonGroup::idClicked, this, [this] { viewChanged(); });
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(rgView->box());
    btnReset = new QPushButton(UM_RESET_CAPTION, central);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    // Hidden until updateVisibility finds a context that has the newer controls and the latched
    // view chosen.
    btnReset->hide();
    viewRow->addWidget(btnReset, 0, Qt::AlignBottom);
    viewRow->addStretch();
    middle->addLayout(viewRow);
    middle->addStretch();
    body->addLayout(middle);

    // Settings, coefficients and calibration.
    auto* right = new QVBoxLayout;
    auto* gbSet = new QGroupBox(QStringLiteral("Уставки"), central);
    auto* sg = new QGridLayout(gbSet);
    rgPower = new TRadioGroup(QStringLiteral("rgPower"), QStringLiteral("Пиковая мощность"), UM_POWER_ITEMS, gbSet);
    rgVersion = new TRadioGroup(QStringLiteral("rgVersion"), QStringLiteral("Версия"), UM_VERSION_ITEMS, gbSet);
    rgPosition = new TRadioGroup(QStringLiteral("rgPosition"), QStringLiteral("Положение"), UM_POSITION_ITEMS, gbSet);
    rgLf = new TRadioGroup(QStringLiteral("rgLf"), QStringLiteral("Тип ЛФ"), UM_LF_ITEMS, gbSet);
    rgPn = new TRadioGroup(QStringLiteral("rgPn"), QStringLiteral("Версия ПН"), UM_PN_ITEMS, gbSet);
    rgTxOnly = new TRadioGroup(QStringLiteral("rgTxOnly"), QStringLiteral("Режим работы"), UM_TXONLY_ITEMS, gbSet);
    rgTerm = new TRadioGroup(QStringLiteral("rgTerm"), QStringLiteral("Термометр"), UM_TERM_ITEMS, gbSet);
    sg->addWidget(rgPower->box(), 0, 0);
    sg->addWidget(rgVersion->box(), 0, 1);
    sg->addWidget(rgPosition->box(), 1, 0);
    sg->addWidget(rgLf->box(), 1, 1);
    sg->addWidget(rgPn->box(), 2, 0);
    sg->addWidget(rgTxOnly->box(), 2, 1);
    sg->addWidget(rgTerm->box(), 3, 0);
    chkFans = new QCheckBox(UM_FANS_CAPTION, gbSet);
    chkFans->setObjectName(QStringLiteral("chkFans"));
    // The check box is one of the settings that decide whether the fan lamps and speeds are
    // visible, so a click takes effect before anything is written.
    connect(chkFans, &QCheckBox::toggled, this, [this] { updateVisibility(); });
    sg->addWidget(chkFans, 3, 1);
    right->addWidget(gbSet);
    // Only the settings group is watched for ParamUm; the coefficients and the calibration voltage
    // lie outside it and are sent by commands of their own.
    watchEdits(gbSet, TBlockId::ParamUm);

    auto* coef = new QGroupBox(QStringLiteral("Коэффициенты датчиков:"), central);
    coef->setObjectName(QStringLiteral("gbCoef"));
    gbCoef = coef;
    auto* cg = new QGridLayout(coef);
    auto edit = [coef](const char* name) {
        auto* ed = new QLineEdit(coef);
        ed->setObjectName(QString::fromLatin1(name));
        ed->setMaximumWidth(90);
        return ed;
    };
    edKu = edit("edKu");
    edKi = edit("edKi");
    edKuLf = edit("edKuLf");
    edKiLf = edit("edKiLf");
    // Columns 0 and 1 are taken by captions and edits; buildActions puts the read and write
    // buttons into column 2.
    cg->addWidget(new QLabel(UM_KU_CAPTION, coef), 0, 0);
    cg->addWidget(edKu, 0, 1);
    cg->addWidget(new QLabel(UM_KI_CAPTION, coef), 1, 0);
    cg->addWidget(edKi, 1, 1);
    cg->addWidget(new QLabel(UM_KU_LF_CAPTION, coef), 2, 0);
    cg->addWidget(edKuLf, 2, 1);
    cg->addWidget(new QLabel(UM_KI_LF_CAPTION, coef), 3, 0);
    cg->addWidget(edKiLf, 3, 1);
    right->addWidget(coef);

    auto* calibr = new QGroupBox(UM_ULF_CAPTION, central);
    calibr->setObjectName(QStringLiteral("gbCalibr"));
    gbCalibr = calibr;
    auto* kg = new QHBoxLayout(calibr);
    kg->addWidget(new QLabel(QStringLiteral("U лин, В"), calibr));
    edUlf = new QLineEdit(calibr);
    edUlf->setObjectName(QStringLiteral("edUlf"));
    edUlf->setMaximumWidth(90);
    kg->addWidget(edUlf);
    btnCalibr = new QPushButton(QStringLiteral("Калибровать"), calibr);
    btnCalibr->setObjectName(QStringLiteral("btnCalibr"));
    kg->addWidget(btnCalibr);
    kg->addStretch();
    right->addWidget(calibr);
    right->addStretch();
    body->addLayout(right);

    top->addLayout(body);
    setCentralWidget(central);
}

void Tum_form::buildActions()
{
    // Evaluated whenever the actions are updated, so the commands follow the state of the link.
    auto linkedOnly = [this] { return linked(); };
    addBlockAction(
        QStringLiteral("aRdContext"), QStringLiteral("Чтение контекста УМ"), QStyle::SP_BrowserReload,
        [this] { readBlock(TBlockId::ContextUm); }, linkedOnly);
    addBlockAction(
        QStringLiteral("aRdParam"), QStringLiteral("Читать параметры УМ"), QStyle::SP_ArrowDown,
        [this] {
            // The progress is set only when readBlock reports success, so a request that did not
            // start leaves it alone.
            if (readBlock(TBlockId::ParamUm))
                setProgress(6, 14);
        },
        linkedOnly);
    // Writing the settings asks canWrite for this block, while the other block commands only ask
    // whether the window is linked.
    addBlockAction(
        QStringLiteral("aWrParam"), QStringLiteral("Записать параметры УМ"), QStyle::SP_ArrowUp,
        [this] { writeParam(); }, [this] { return ex_.canWrite(TBlockId::ParamUm); });
    // The reset is a write to the context block of a single byte, 0xFF, not of a whole context
    // record.
    QAction* reset = addBlockAction(
        QStringLiteral("aWrContext"), UM_RESET_CAPTION, QStyle::SP_DialogResetButton,
        [this] { writeBlock(TBlockId::ContextUm, QByteArray(1, char(0xFF))); }, linkedOnly);
    toolBar()->removeAction(reset); // in the menu and beside its control
    // The button triggers the action and does not repeat its work, so menu and button share one
    // path.
    connect(btnReset, &QPushButton::clicked, reset, &QAction::trigger);
    // The coefficient pairs are read and written by the buttons beside them.
    const struct {
        const char* name;
        const char* caption;
        QStyle::StandardPixmap icon;
        std::function<void()> run;
    } coefActions[] = {
        {"aRdCoefUm", "Читать коэффициенты УМ", QStyle::SP_ArrowDown, [this] { readBlock(TBlockId::CoefUm); }},
        {"aWrCoefUm", "Записать коэффициенты УМ", QStyle::SP_ArrowUp, [this] { writeCoefs(false); }},
        {"aRdCoefLf", "Читать коэффициенты ЛФ", QStyle::SP_ArrowDown, [this] { readBlock(TBlockId::CoefLf); }},
        {"aWrCoefLf", "Записать коэффициенты ЛФ", QStyle::SP_ArrowUp, [this] { writeCoefs(true); }},
    };
    // removeAction takes the action off the tool bar without deleting it; the buttons made below
    // still find it by name.
    for (const auto& c : coefActions)
        toolBar()->removeAction(
            addBlockAction(QString::fromLatin1(c.name), QString::fromUtf8(c.caption), c.icon, c.run, linkedOnly));
    // Needs lfRead_, which is set when a line-filter coefficient record arrives, and refuses a
    // second start while calibrating_ is set. Whoever changes either flag must call updateActions.
    QAction* calibr = addBlockAction(
        QStringLiteral("aCalibrLf"), QStringLiteral("Калибровать"), QStyle::SP_DialogApplyButton,
        [this] { calibrate(); }, [this] { return linked() && lfRead_ && !calibrating_; });
    toolBar()->removeAction(calibr); // in the menu and beside its control
    connect(btnCalibr, &QPushButton::clicked, calibr, &QAction::trigger);
    connect(calibr, &QAction::changed, btnCalibr, [calibr, this] { btnCalibr->setEnabled(calibr->isEnabled()); });
    // The changed signal reports later changes only, so the initial state is copied once by hand.
    btnCalibr->setEnabled(calibr->isEnabled());
    ADD_BMK_WORK_ACTIONS(*this);

    // The cast relies on buildControls having given this group a QGridLayout.
    auto* cg = static_cast<QGridLayout*>(gbCoef->layout());
    auto button = [this, cg](const QString& caption, const char* action, int row, int col) {
        auto* b = new QPushButton(caption, gbCoef);
        // Drops the leading letter of the action's name: "aRdCoefUm" becomes "btnRdCoefUm".
        b->setObjectName(QStringLiteral("btn") + QString::fromLatin1(action).mid(1));
        // The parameter named action hides the member function, hence this->. The action has to be
        // registered already, as the pointer is used at once.
        QAction* a = this->action(QString::fromLatin1(action));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        b->setEnabled(a->isEnabled());
        cg->addWidget(b, row, col);
    };
    button(QStringLiteral("Читать"), "aRdCoefUm", 0, 2);
    button(QStringLiteral("Записать"), "aWrCoefUm", 1, 2);
    button(QStringLiteral("Читать"), "aRdCoefLf", 2, 2);
    button(QStringLiteral("Записать"), "aWrCoefLf", 3, 2);
}

QList<TBlockId> Tum_form::openReads() const
{
    // The coefficients are not in this list; they have their own read commands, and calibration
    // stays disabled until the line-filter pair has arrived.
    return {TBlockId::ContextUm, TBlockId::ParamUm};
}

void Tum_form::showStored()
{
    REFRESH_CONTEXT();
    REFRESH_PARAM();
    const int s = slot();
    // Without a valid slot the coefficient edits and shown_ keep their contents, while the two
    // refreshes above fall back to defaults.
    if (s >= 0 && size_t(s) < N_SLOTS_BMK) {
        shown_->um = UNPACK_KOEF_UM(image_.COEF_UM[size_t(s)]);
        // Taken from the image, this does not set lfRead_: stored coefficients do not count as a
        // read and do not enable calibration.
        shown_->lf = UNPACK_KOEF_UM(image_.COEF_LF[size_t(s)]);
        setTextQuietly(edKu, shown_->um.ku.text);
        setTextQuietly(edKi, shown_->um.ki.text);
        setTextQuietly(edKuLf, shown_->lf.ku.text);
        setTextQuietly(edKiLf, shown_->lf.ki.text);
    }
}

void Tum_form::recordChanged(TBlockId block, int s)
{
    switch (block) {
    case TBlockId::ContextUm:
        REFRESH_CONTEXT();
        break;
    case TBlockId::ParamUm:
        REFRESH_PARAM();
        break;
    case TBlockId::CoefUm:
        // shown_ is renewed together with the edits, so the next packing starts from the values
        // just received. The slot comes from the caller and is used directly as the index.
        shown_->um = UNPACK_KOEF_UM(image_.COEF_UM[size_t(s)]);
        edKu->setText(shown_->um.ku.text);
        edKi->setText(shown_->um.ki.text);
        break;
    case TBlockId::CoefLf:
        shown_->lf = UNPACK_KOEF_UM(image_.COEF_LF[size_t(s)]);
        edKuLf->setText(shown_->lf.ku.text);
        edKiLf->setText(shown_->lf.ki.text);
        // The arrival of this record both permits calibration and ends one in progress, since a
        // successful calibration finishes with this read.
        lfRead_ = true;
        calibrating_ = false;
        updateActions();
        break;
    case TBlockId::ContextBmk:
        // Nothing of this record is displayed here; its arrival only causes the conditions of the
        // commands to be evaluated again.
        updateActions();
        break;
    default:
        break;
    }
}

void Tum_form::showEvent(QShowEvent* e)
{
    TBlockForm::showEvent(e);
    // Visibility also depends on ex_.extView(), for which recordChanged has no case, so it is
    // worked out anew whenever the window is shown.
    updateVisibility();
}

TUmView Tum_form::view() const
{
    // Whatever is not the latched item counts as the current view.
    return rgView->checked() == int(TUmView::latched) ? TUmView::latched : TUmView::current;
}

QString Tum_form::statusText2() const
{
    return status2_->text();
}

void Tum_form::REFRESH_CONTEXT()
{
    const TContext_um& c = context();
    // The settings come from the controls, not from the image, so the header agrees with what the
    // window displays even before it is written.
    const TUmHeader h = UM_HEADER(c, settings());
    lblBlock->setText(h.block);
    lblVersion->setText(h.version);
    lblSoftware->setText(h.software);
    lblMode->setText(h.mode);
    ledMode->SetLed(UM_MODE_LAMP(c.MODE));

    const TUmFields f = UM_FIELDS(c);
    edU->setText(f.U);
    edI->setText(f.I);
    edP->setText(f.P);
    // The resistance, like the efficiency, Rlf and Plin below, can lack a value; the field then
    // goes on showing the last one.
    showOptional(edR, f.R);
    edF->setText(f.F);
    edFan1->setText(f.fan1);
    edFan2->setText(f.fan2);
    edT->setText(f.T);
    edUo->setText(f.Uo);
    edEpp->setText(f.Epp);
    edEpn->setText(f.Epn);
    edIpp->setText(f.Ipp);
    edIpn->setText(f.Ipn);
    edEpz->setText(f.Epz);
    edEnz->setText(f.Enz);
    edEp->setText(f.Ep);
    edIp->setText(f.Ip);
    edPpoPlus->setText(f.Ppo_plus);
    edPpoMinus->setText(f.Ppo_minus);
    edPo->setText(f.Po);
    edPeo->setText(f.Peo);
    showOptional(edKpd, f.KPD);
    edUlin->setText(f.Ulin);
    edIlin->setText(f.Ilin);
    showOptional(edRlf, f.Rlf);
    showOptional(edPlin, f.Plin);
    edRlin->setText(f.Rlin);

    // The same context gives different lamps for the current and the latched view. A lamp without
    // a value in the chosen view is not touched and keeps its colour.
    const TUmLamps l = UM_LAMPS(c, view());
    for (size_t i = 0; i < N_UM_LAMPS; ++i)
        if (l.led[i])
            led_[i]->SetLed(*l.led[i]);
    lblPower->setText(l.powerLabel);
    ledCaption_[UM_UIN]->setText(l.uinCaption);
    lblUin->setText(l.uinStatus);
    lblFault->setText(l.faultText);
    // A new context can change whether the newer controls apply, so visibility follows every
    // refresh.
    updateVisibility();
}

void Tum_form::REFRESH_PARAM()
{
    const int s = slot();
    // With no valid slot the default settings are shown.
    TUmSettings st;
    if (s >= 0 && size_t(s) < N_SLOTS_BMK)
        UNPACK_UM(image_.PARAM_UM[size_t(s)], st);
    rgPower->setChecked(st.power);
    rgVersion->setChecked(st.version);
    rgPosition->setChecked(st.position);
    rgLf->setChecked(st.lf);
    rgPn->setChecked(st.pn);
    rgTxOnly->setChecked(st.txOnly);
    rgTerm->setChecked(st.term);
    setCheckedQuietly(chkFans, st.fans);
    // No control displays this value. It is kept here so that settings() can return it and a write
    // does not lose it.
    fansOnValue_ = st.fansOnValue;
    // The mode line names the power shown.
    lblMode->setText(UM_HEADER(context(), st).mode);
    // Called explicitly, so the fan fields are right after the record is shown, whether or not the
    // check box changed.
    updateVisibility();
}

TUmSettings Tum_form::settings() const
{
    // The reverse of REFRESH_PARAM: a setting added to one must be added to the other, or writing
    // would replace it with its default.
    TUmSettings s;
    s.power = rgPower->checked();
    s.version = rgVersion->checked();
    s.position = rgPosition->checked();
    s.lf = rgLf->checked();
    s.pn = rgPn->checked();
    s.fans = chkFans->isChecked();
    s.txOnly = rgTxOnly->checked();
    s.term = rgTerm->checked();
    s.fansOnValue = fansOnValue_;
    return s;
}

void Tum_form::updateVisibility()
{
    // One test on the context governs the whole set of newer controls; the power, version,
    // position and thermometer groups are left visible in either case.
    const bool newer = UM_NEW_CONTROLS_VISIBLE(context());
    for (TRadioGroup* g : {rgLf, rgPn, rgTxOnly, rgView})
        g->box()->setVisible(newer);
    chkFans->setVisible(newer);
    gbCoef->setVisible(newer);
    gbCalibr->setVisible(newer);
    // Needs both conditions, since the latched view may still be chosen when a context arrives
    // that lacks the newer controls.
    btnReset->setVisible(newer && view() == TUmView::latched);
    // Uses the settings in the controls, so an unsaved change of the fans check box already
    // counts.
    const bool fans = UM_FANS_VISIBLE(ex_.extView(), settings());
    for (TUmLamp lamp : {UM_FAN1, UM_FAN2}) {
        led_[lamp]->setVisible(fans);
        ledCaption_[lamp]->setVisible(fans);
    }
    edFan1->setVisible(fans);
    edFan2->setVisible(fans);
    for (QLabel* l : lblFan) {
        l->setVisible(fans);
        l->setEnabled(fans);
    }
}

void Tum_form::viewChanged()
{
    const bool latched = view() == TUmView::latched;
    // The view can be clicked only while its group is visible, so the test for the newer controls
    // is already met here.
    btnReset->setVisible(latched);
    // Greys the lamps so that no colour of the current view remains. REFRESH_CONTEXT skips lamps
    // without a latched value, and those then stay grey.
    if (latched)
        for (TVrxLed* l : led_)
            l->SetLed(GRAY_LED);
    // One read of the state shows the chosen bits; without a terminal the stored state.
    if (linked() && !saveRunActive())
        readBlock(TBlockId::ContextUm);
    else
        REFRESH_CONTEXT();
}

void Tum_form::tell(const QString& text)
{
    setStatusText(0, text);
    // The prompter can be absent; the text in panel 0 is then the only message.
    if (TPrompter* p = ex_.prompter())
        p->error(text);
}

void Tum_form::writeParam()
{
    const int s = slot();
    if (s < 0 || size_t(s) >= N_SLOTS_BMK)
        return;
    // The stored record is the base for packing, so what the settings do not cover is written back
    // unchanged. The image itself is not touched.
    TParam_um p = image_.PARAM_UM[size_t(s)];
    // A refusal ends the command before anything is queued.
    if (const TPackResult r = PACK_UM(settings(), p)) {
        showRefusal(*r);
        return;
    }
    const auto bytes = BMK_BLOCK_BYTES(p);
    // QByteArray copies the bytes, so the local array may end with this method.
    writeBlock(TBlockId::ParamUm, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void Tum_form::writeCoefs(bool lineFilter)
{
    // The flag picks the stored pair, the edits and the packing variant here, and the target block
    // at the end; they must stay matched, or one pair would be written in place of the other.
    const auto packed = lineFilter ? PACK_KOEF_UM(shown_->lf, edKuLf->text(), edKiLf->text(), true)
                                   : PACK_KOEF_UM(shown_->um, edKu->text(), edKi->text(), false);
    // The result holds either a refusal text or the packed record, so std::get below is reached
    // only with a record.
    if (const auto* why = std::get_if<QString>(&packed)) {
        tell(*why);
        return;
    }
    const TKoef_um& k = std::get<TKoef_um>(packed);
    // The buffer gets its full size first, because store writes straight into it.
    QByteArray b(int(TKoef_um::SIZE), '\0');
    k.store(reinterpret_cast<uint8_t*>(b.data()));
    writeBlock(lineFilter ? TBlockId::CoefLf : TBlockId::CoefUm, b);
}

void Tum_form::calibrate()
{
    // The voltage is checked before the slot, so an entry that cannot be packed is reported first
    // and nothing is sent.
    const auto packed = PACK_ULF_UM(edUlf->text());
    if (const auto* why = std::get_if<QString>(&packed)) {
        tell(*why);
        return;
    }
    // Calibration changes the amplifier's line-filter coefficients: only
    // while the window's slot still holds an amplifier.
    if (const QString why = ex_.dispatch().slotRefusal(BLOCK(TBlockId::CoefLf), slot()); !why.isEmpty()) {
        // A text from slotRefusal is the reason for stopping; an empty one lets the calibration go
        // on.
        tell(why);
        return;
    }
    const auto& b = std::get<std::array<uint8_t, 4>>(packed);
    if (ex_.queueWrite(
            QStringLiteral("wrULf_um"), QByteArray(reinterpret_cast<const char*>(b.data()), 4), {.SLOT = slot()})) {
        // Set only after the write was accepted into the queue. Set earlier, a rejected write
        // would leave the command disabled, as neither a coefficient record nor a failure would
        // follow to clear the flag.
        calibrating_ = true;
        updateActions();
    }
}
