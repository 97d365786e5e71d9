/*
 * Drives the screens from a state chart. The constructor registers the view-model types for QML.
 * init builds the language translation, starts the Uistatemachine, creates the view models and
 * ties each chart state to a view model's init and deinit. route turns view-model signals into
 * chart events, and some handlers first set data on another view model. Notifications from view
 * models and the back end fill the NotificationViewModel and submit the event of their type.
 * Lambdas read member pointers only when they fire, so every view model must exist once init has
 * returned, whatever order they are created in.
 */
#include "gui/controller/screencontroller.h"

#include <utility>

#include <QDebug>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QPixmap>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/measurementworkflowbase.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "gui/shell/languagetranslation.h"

namespace {

// This is the QML import name, version 1.0, for the state machine, Global and every view model.
constexpr const char* kModule = "ViewModel";
// This number is looked up in the notification handler's table by raiseNotification when snapShot
// finds no window or screen.
constexpr int kScreenshotFailed = 2034;
// This number is raised by shutDownRequest. A shutDownConfirm answer to it leads to doShutdown.
constexpr int kSwitchOffQuestion = 2029;

// Singleton provider for QML: hands out the process-wide filter instead of a new object for each
// engine.
QObject* eventListenerFilterInstance(QQmlEngine*, QJSEngine* scriptEngine)
{
    EventListenerFilter* filter = EventListenerFilter::instance(scriptEngine);
    // The watchdog outlives any engine; an engine must not delete it.
    if (filter)
        QQmlEngine::setObjectOwnership(filter, QQmlEngine::CppOwnership);
    return filter;
}

template<typename T>
void registerViewModel(const char* name)
{
    qmlRegisterType<T>(kModule, 1, 0, name);
}

// Gives the enum key name for the log line. A value with no key gives an empty string.
QString typeName(Global::NotificationType type)
{
    return QString::fromLatin1(QMetaEnum::fromType<Global::NotificationType>().valueToKey(type));
}

// The program's own window: the screen on the instrument, and on a desktop
// no other program's window ends up in the file.
QWindow* programWindow()
{
    // The focused window comes first, then the first visible top-level window. It returns null
    // when neither exists.
    if (QWindow* focus = QGuiApplication::focusWindow())
        return focus;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

// The filter is fetched without an engine. Types are registered here, so they are known before
// initUI loads any QML that uses them.
ScreenController::ScreenController(QObject* parent)
    : QObject(parent)
    , m_eventListenerFilter(EventListenerFilter::instance(nullptr))
{
    registerQmlTypes();
}

void ScreenController::registerQmlTypes()
{
    // QML may refer to the state machine but cannot create one. The reason text is shown if it
    // tries.
    qmlRegisterUncreatableType<Uistatemachine>(kModule, 1, 0, "Uistatemachine",
                                               QStringLiteral("StateMachine not creatable!"));
    qmlRegisterType<Global>(kModule, 1, 0, "Global");
    registerViewModel<HomeViewModel>("HomeViewModel");
    registerViewModel<PatientIdViewModel>("PatientIdViewModel");
    registerViewModel<CassetteInsertViewModel>("CassetteInsertViewModel");
    registerViewModel<TestViewModel>("TestViewModel");
    registerViewModel<DetailResultViewModel>("DetailResultViewModel");
    registerViewModel<ReviewResultViewModel>("ReviewResultViewModel");
    registerViewModel<SystemViewModel>("SystemViewModel");
    registerViewModel<StatusViewModel>("StatusViewModel");
    registerViewModel<SettingsViewModel>("SettingsViewModel");
    registerViewModel<InfoMenuViewModel>("InfoMenuViewModel");
    registerViewModel<EventLogViewModel>("EventLogViewModel");
    registerViewModel<ConnectStatusViewModel>("ConnectStatusViewModel");
    registerViewModel<UpdateTestViewModel>("UpdateTestViewModel");
    registerViewModel<UpdateSoftwareViewModel>("UpdateSoftwareViewModel");
    registerViewModel<PreferencesViewModel>("PreferencesViewModel");
    registerViewModel<AdminAreaViewModel>("AdminAreaViewModel");
    registerViewModel<NotificationViewModel>("NotificationViewModel");
    registerViewModel<BarcodeInsertViewModel>("BarcodeInsertViewModel");
    registerViewModel<ReadBarcodeViewModel>("ReadBarcodeViewModel");
    registerViewModel<OrderModeViewModel>("OrderModeViewModel");
    registerViewModel<SelectTestViewModel>("SelectTestViewModel");
    registerViewModel<ManageDataViewModel>("ManageDataViewModel");
    registerViewModel<InitializeViewModel>("InitializeViewModel");
    registerViewModel<DateTimeViewModel>("DateTimeViewModel");
    registerViewModel<LanguageViewModel>("LanguageViewModel");
    registerViewModel<ReviewUserViewModel>("ReviewUserViewModel");
    registerViewModel<EditUserViewModel>("EditUserViewModel");
    registerViewModel<LoginViewModel>("LoginViewModel");
    registerViewModel<BrightnessViewModel>("BrightnessViewModel");
    registerViewModel<CommunicationSettingsViewModel>("CommunicationSettingsViewModel");
    registerViewModel<ShutDownViewModel>("ShutDownViewModel");
    registerViewModel<NetworkViewModel>("NetworkViewModel");
    registerViewModel<ConnectViewModel>("ConnectViewModel");
    registerViewModel<SecurityViewModel>("SecurityViewModel");
    registerViewModel<MessageViewModel>("MessageViewModel");
    // This one is registered as a singleton under the "App" import, not "ViewModel", and is named
    // ShortcutListener.
    qmlRegisterSingletonType<EventListenerFilter>("App", 1, 0, "ShortcutListener",
                                                  eventListenerFilterInstance);
    registerViewModel<TempMenuViewModel>("TempMenuViewModel");
}

bool ScreenController::init(ContextBase* context)
{
    // The translation is created before the screens because LanguageViewModel is built over it in
    // createSystemScreens.
    m_languageTranslation = new LanguageTranslation(this, context);
    m_languageTranslation->init();
    m_context = context;
    m_stateMachine = new Uistatemachine(this);
    // Chart parse errors are only logged, and the machine is started regardless.
    for (const QScxmlError& error : m_stateMachine->parseErrors())
        qDebug().noquote() << error.toString();
    m_stateMachine->start();

    // Screens are created first, then the back end and notification answers are connected. Both
    // connection steps need the view-model pointers the creation steps set.
    createMeasurementScreens();
    createSystemScreens();
    connectBackEnd();
    connectNotificationAnswers();
    // The five notification overlays share one handler. Entering an overlay clears any stale
    // update answer and initialises the notification view. Leaving it deinitialises the view and
    // starts the software update only if yesConfirm was seen while it was open. std::exchange
    // reads and clears the flag in one step.
    for (const char* state : {"info", "success", "warning", "attention", "error"}) {
        m_stateMachine->connectToState(QString::fromLatin1(state), this, [this, state](bool active) {
            logState(state, active);
            if (active) {
                // An answer never acted on must not start an update under a later overlay.
                m_updateAnswered = false;
                m_notificationViewModel->init(m_context);
                return;
            }
            m_notificationViewModel->deinit();
            if (std::exchange(m_updateAnswered, false))
                emit m_updatesoftwareViewModel->startUpdate();
        });
    }
    return true;
}

// Same result as workflow(): null when there is no context, business logic or workflow.
MeasurementWorkflowBase* ScreenController::getMeasurementWorkflow() const
{
    return workflow();
}

MeasurementWorkflowBase* ScreenController::workflow() const
{
    BusinessLogicCollectionBase* logic = m_context ? m_context->businessLogic() : nullptr;
    return logic ? logic->measurementwf() : nullptr;
}

// The event name is converted from Latin-1. The chart decides whether the current state reacts to
// it.
void ScreenController::submit(const char* event)
{
    m_stateMachine->submitEvent(QString::fromLatin1(event));
}

// back submits "back" and home submits "backToHome".
template<typename ViewModel>
void ScreenController::routeBackHome(ViewModel* viewModel)
{
    route(viewModel, &ViewModel::back, "back");
    route(viewModel, &ViewModel::home, "backToHome");
}

// A fold expression that makes one connection per argument, each to receivedNotification.
template<typename... ViewModels>
void ScreenController::showNotificationsOf(ViewModels*... viewModels)
{
    (connect(viewModels, &ViewModels::showNotification, this, &ScreenController::receivedNotification), ...);
}

// The view model is the context object, so the connection ends with it. DirectConnection submits
// in the emitting thread. event is kept as a raw pointer and used later, so it must be a string
// literal or other static text, as at every call here.
template<typename ViewModel, typename... Args>
void ScreenController::route(ViewModel* viewModel, void (ViewModel::*signal)(Args...), const char* event)
{
    connect(viewModel, signal, viewModel, [this, event] { submit(event); }, Qt::DirectConnection);
}

void ScreenController::logState(const char* state, bool active)
{
    qDebug().noquote() << (active ? "entered" : "exited") << "the" << state << "state";
}

// Entering the state initialises the view model over the context and then sets the flag. Leaving
// clears the flag before deinit, so the flag is never true while the view model is torn down.
// logged only controls the debug line.
void ScreenController::screenState(const char* state, AbstractViewModel* viewModel, bool logged)
{
    m_stateMachine->connectToState(QString::fromLatin1(state), this, [=](bool active) {
        if (logged)
            logState(state, active);
        if (active) {
            viewModel->init(m_context);
            setCurrentStateInitialized(true);
        } else {
            setCurrentStateInitialized(false);
            viewModel->deinit();
        }
    });
}

// Like screenState, but it leaves currentStateInitialized alone.
void ScreenController::listState(const char* state, AbstractViewModel* viewModel)
{
    m_stateMachine->connectToState(QString::fromLatin1(state), this, [=](bool active) {
        logState(state, active);
        if (active)
            viewModel->init(m_context);
        else
            viewModel->deinit();
    });
}

void ScreenController::createMeasurementScreens()
{
    m_initializeViewModel = new InitializeViewModel(this);
    auto* initialize = m_initializeViewModel;
    // Both initialize signals pass showRunTestBtn to the home screen before the chart moves on.
    // m_homeViewModel is read when the signal fires, so creating it below is enough.
    connect(initialize, &InitializeViewModel::openLogin, initialize, [this](bool showRunTestBtn) {
        m_homeViewModel->setInitCheck(showRunTestBtn);
        submit("openLogin");
    }, Qt::DirectConnection);
    connect(initialize, &InitializeViewModel::next, initialize, [this](bool showRunTestBtn) {
        m_homeViewModel->setInitCheck(showRunTestBtn);
        submit("next");
    }, Qt::DirectConnection);
    screenState("init", initialize, true);

    m_homeViewModel = new HomeViewModel(this);
    auto* home = m_homeViewModel;
    // The selection mode is prepared before the event is submitted, and m_selectTestViewModel is
    // created further down.
    connect(home, &HomeViewModel::startFastTrack, home, [this] {
        m_selectTestViewModel->prepareSelectionMode();
        submit("startFastTrack");
    }, Qt::DirectConnection);
    route(home, &HomeViewModel::reviewResults, "reviewResult");
    route(home, &HomeViewModel::openSystem, "openSystem");
    route(home, &HomeViewModel::openLogin, "openLogin");
    screenState("home", home, true);

    // Shown to QML, but the chart has no state for it.
    m_barcodeInsertViewModel = new BarcodeInsertViewModel(this);
    route(m_barcodeInsertViewModel, &BarcodeInsertViewModel::back, "back");
    route(m_barcodeInsertViewModel, &BarcodeInsertViewModel::next, "next");

    m_selectTestViewModel = new SelectTestViewModel(this);
    route(m_selectTestViewModel, &SelectTestViewModel::back, "back");
    route(m_selectTestViewModel, &SelectTestViewModel::next, "next");
    route(m_selectTestViewModel, &SelectTestViewModel::loadTest, "loadTest");
    screenState("selectTest", m_selectTestViewModel, false);

    m_patientIdViewModel = new PatientIdViewModel(this);
    route(m_patientIdViewModel, &PatientIdViewModel::back, "back");
    route(m_patientIdViewModel, &PatientIdViewModel::next, "next");
    route(m_patientIdViewModel, &PatientIdViewModel::backToFastTrackMode, "backToFastTrackMode");
    screenState("patientId", m_patientIdViewModel, true);

    m_cassetteInsertViewModel = new CassetteInsertViewModel(this);
    auto* cassette = m_cassetteInsertViewModel;
    // Going back from the cassette or test screen allows another measurement try again.
    connect(cassette, &CassetteInsertViewModel::back, cassette, [this] {
        m_testViewModel->setIsTryMeasurementAgainAllowed(true);
        submit("back");
    }, Qt::DirectConnection);
    route(cassette, &CassetteInsertViewModel::next, "next");
    route(cassette, &CassetteInsertViewModel::onestepback, "onestepback");
    screenState("cassetteInsert", cassette, true);

    m_testViewModel = new TestViewModel(this);
    auto* test = m_testViewModel;
    connect(test, &TestViewModel::back, test, [this] {
        m_testViewModel->setIsTryMeasurementAgainAllowed(true);
        submit("back");
    }, Qt::DirectConnection);
    connect(test, &TestViewModel::next, test, [this] {
        m_testViewModel->setIsTryMeasurementAgainAllowed(true);
        submit("next");
    }, Qt::DirectConnection);
    // A retry disallows a further retry and tells the cassette screen to start the measurement
    // again before the chart moves there.
    connect(test, &TestViewModel::tryAgain, test, [this] {
        m_testViewModel->setIsTryMeasurementAgainAllowed(false);
        m_cassetteInsertViewModel->setStartMeasurementAgainActive(true);
        submit("tryAgain");
    }, Qt::DirectConnection);
    screenState("test", test, true);

    m_detailResultViewModel = new DetailResultViewModel(this);
    auto* detail = m_detailResultViewModel;
    route(detail, &DetailResultViewModel::sameTestAgain, "sameTestAgain");
    route(detail, &DetailResultViewModel::backToFastTrackMode, "backToFastTrackMode");
    route(detail, &DetailResultViewModel::back, "back");
    // On entry the result shown is the workflow's current run number. Without a workflow, the
    // result set earlier, for example by review, stays.
    m_stateMachine->connectToState(QStringLiteral("result"), this, [this](bool active) {
        logState("result", active);
        if (active) {
            if (MeasurementWorkflowBase* wf = workflow())
                m_detailResultViewModel->setResult(wf->runNumber());
            m_detailResultViewModel->init(m_context);
            setCurrentStateInitialized(true);
        } else {
            setCurrentStateInitialized(false);
            m_detailResultViewModel->deinit();
        }
    });

    m_reviewResultViewModel = new ReviewResultViewModel(this);
    auto* review = m_reviewResultViewModel;
    route(review, &ReviewResultViewModel::back, "back");
    // The export type and run list are handed to the connect-status screen before its state is
    // entered.
    connect(review, &ReviewResultViewModel::openConnectStatus, review,
            [this](int expType, QVector<int> listRunNo) {
                m_connectstatusViewModel->setExportType(expType);
                m_connectstatusViewModel->setListRunNo(listRunNo);
                submit("openConnectStatus");
            }, Qt::DirectConnection);
    // A single run and a batch print both go to the detail screen through "next". Only the data
    // set on it differs.
    connect(review, &ReviewResultViewModel::openResultDetail, review, [this](int runNo) {
        m_detailResultViewModel->setResult(runNo);
        submit("next");
    }, Qt::DirectConnection);
    connect(review, &ReviewResultViewModel::openBatchPrinting, review, [this](QVector<int> listRunNo) {
        m_detailResultViewModel->setResultsToPrint(listRunNo);
        submit("next");
    }, Qt::DirectConnection);
    // The results list manages its own view model. The enclosing reviewResult state only drives
    // the initialised flag, and reviewResultDetail reuses the detail view model.
    listState("results", review);
    m_stateMachine->connectToState(QStringLiteral("reviewResult"), this, [this](bool active) {
        logState("reviewResult", active);
        setCurrentStateInitialized(active);
    });
    screenState("reviewResultDetail", detail, true);
}

void ScreenController::createSystemScreens()
{
    m_systemViewModel = new SystemViewModel(this);
    route(m_systemViewModel, &SystemViewModel::openStatus, "openStatus");
    route(m_systemViewModel, &SystemViewModel::openUpdateTests, "openUpdateTests");
    route(m_systemViewModel, &SystemViewModel::openSettings, "openSettings");
    route(m_systemViewModel, &SystemViewModel::backToHome, "backToHome");
    screenState("system", m_systemViewModel, false);

    m_messageViewModel = new MessageViewModel(this);
    route(m_messageViewModel, &MessageViewModel::back, "back");
    screenState("messageview", m_messageViewModel, false);

    m_statusViewModel = new StatusViewModel(this);
    route(m_statusViewModel, &StatusViewModel::openInfoMenu, "openInfoMenu");
    route(m_statusViewModel, &StatusViewModel::openEventLog, "openEventLog");
    route(m_statusViewModel, &StatusViewModel::openTempMenu, "openTempMenu");
    route(m_statusViewModel, &StatusViewModel::openMessageView, "openMessageView");
    route(m_statusViewModel, &StatusViewModel::back, "back");
    route(m_statusViewModel, &StatusViewModel::backToHome, "backToHome");
    screenState("status", m_statusViewModel, false);

    m_infomenuViewModel = new InfoMenuViewModel(this);
    routeBackHome(m_infomenuViewModel);
    screenState("infomenu", m_infomenuViewModel, false);

    m_tempmenuViewModel = new TempMenuViewModel(this);
    routeBackHome(m_tempmenuViewModel);
    screenState("tempmenu", m_tempmenuViewModel, false);

    m_eventlogViewModel = new EventLogViewModel(this);
    auto* eventLog = m_eventlogViewModel;
    routeBackHome(eventLog);
    // The export type goes to the connect-status screen. This only works because
    // m_connectstatusViewModel exists by the time the signal fires.
    connect(eventLog, &EventLogViewModel::openExport, eventLog, [this](int exportType) {
        m_connectstatusViewModel->setExportType(exportType);
        submit("openExport");
    }, Qt::DirectConnection);
    screenState("eventlog", eventLog, false);

    m_loginViewModel = new LoginViewModel(this);
    route(m_loginViewModel, &LoginViewModel::next, "next");
    screenState("login", m_loginViewModel, false);

    m_networkViewModel = new NetworkViewModel(this);
    routeBackHome(m_networkViewModel);
    screenState("network", m_networkViewModel, false);

    m_connectViewModel = new ConnectViewModel(this);
    routeBackHome(m_connectViewModel);
    screenState("connect", m_connectViewModel, false);

    m_securityViewModel = new SecurityViewModel(this);
    routeBackHome(m_securityViewModel);
    screenState("security", m_securityViewModel, false);

    m_languageViewModel = new LanguageViewModel(this, m_languageTranslation);
    routeBackHome(m_languageViewModel);
    screenState("language", m_languageViewModel, false);

    m_brightnessViewModel = new BrightnessViewModel(this);
    routeBackHome(m_brightnessViewModel);
    screenState("brightness", m_brightnessViewModel, false);

    m_dateTimeViewModel = new DateTimeViewModel(this);
    routeBackHome(m_dateTimeViewModel);
    screenState("datetime", m_dateTimeViewModel, false);

    m_connectstatusViewModel = new ConnectStatusViewModel(this);
    route(m_connectstatusViewModel, &ConnectStatusViewModel::back, "back");
    route(m_connectstatusViewModel, &ConnectStatusViewModel::goToEventLog, "goToEventLog");
    route(m_connectstatusViewModel, &ConnectStatusViewModel::goToRawdataExport, "goToRawdataExport");
    screenState("connectstatus", m_connectstatusViewModel, false);

    m_updatetestViewModel = new UpdateTestViewModel(this);
    route(m_updatetestViewModel, &UpdateTestViewModel::back, "back");
    route(m_updatetestViewModel, &UpdateTestViewModel::next, "next");
    route(m_updatetestViewModel, &UpdateTestViewModel::home, "backToHome");
    screenState("updatetest", m_updatetestViewModel, false);

    m_readBarcodeViewModel = new ReadBarcodeViewModel(this);
    auto* barcode = m_readBarcodeViewModel;
    route(barcode, &ReadBarcodeViewModel::back, "back");
    connect(barcode, &ReadBarcodeViewModel::selectCurrentTest, barcode,
            [this](QString productId, QString lotId) {
                m_selectTestViewModel->setCurrentMethodOnStart(productId, lotId);
                submit("back");
            }, Qt::DirectConnection);
    // One view model serves both the readbarcode and loadNewTest states. A selected product and
    // lot are stored on the test selection before going back.
    screenState("readbarcode", barcode, false);
    screenState("loadNewTest", barcode, false);

    m_updatesoftwareViewModel = new UpdateSoftwareViewModel(this);
    routeBackHome(m_updatesoftwareViewModel);
    screenState("updatesoftware", m_updatesoftwareViewModel, false);

    m_settingsViewModel = new SettingsViewModel(this);
    route(m_settingsViewModel, &SettingsViewModel::openPreferences, "openPreferences");
    route(m_settingsViewModel, &SettingsViewModel::openAdminArea, "openAdminArea");
    route(m_settingsViewModel, &SettingsViewModel::back, "back");
    route(m_settingsViewModel, &SettingsViewModel::backToHome, "backToHome");
    screenState("settings", m_settingsViewModel, false);

    m_preferencesViewModel = new PreferencesViewModel(this);
    routeBackHome(m_preferencesViewModel);
    route(m_preferencesViewModel, &PreferencesViewModel::openLanguage, "openLanguage");
    route(m_preferencesViewModel, &PreferencesViewModel::openBrightness, "openBrightness");
    screenState("preferences", m_preferencesViewModel, false);

    m_communicationSettingsViewModel = new CommunicationSettingsViewModel(this);
    auto* communication = m_communicationSettingsViewModel;
    routeBackHome(communication);
    route(communication, &CommunicationSettingsViewModel::openNetwork, "openNetwork");
    route(communication, &CommunicationSettingsViewModel::openConnect, "openConnect");
    route(communication, &CommunicationSettingsViewModel::openSecurity, "openSecurity");
    screenState("communicationSettings", communication, false);

    m_adminareaViewModel = new AdminAreaViewModel(this);
    auto* admin = m_adminareaViewModel;
    routeBackHome(admin);
    route(admin, &AdminAreaViewModel::openOrderMode, "openOrderMode");
    route(admin, &AdminAreaViewModel::openUpdateSoftware, "openUpdateSoftware");
    route(admin, &AdminAreaViewModel::openManageData, "openManageData");
    route(admin, &AdminAreaViewModel::openDateTime, "openDateTime");
    route(admin, &AdminAreaViewModel::openUac, "openUac");
    route(admin, &AdminAreaViewModel::openCommunicationSettings, "openCommunicationSettings");
    route(admin, &AdminAreaViewModel::openShutDown, "openShutDown");
    route(admin, &AdminAreaViewModel::prepareReset, "prepareReset");
    screenState("adminarea", admin, false);

    m_orderModeViewModel = new OrderModeViewModel(this);
    routeBackHome(m_orderModeViewModel);
    screenState("ordermode", m_orderModeViewModel, false);

    m_shutDownViewModel = new ShutDownViewModel(this);
    routeBackHome(m_shutDownViewModel);
    screenState("shutDown", m_shutDownViewModel, false);

    // The filter may be null, and then neither auto logoff nor timed shutdown is wired. Its timing
    // comes from the shutdown view model, so this must follow that view model's creation.
    // requestShutdown goes straight to doShutdown, which programMain ties to quitting the
    // application.
    if (m_eventListenerFilter) {
        m_eventListenerFilter->init(m_shutDownViewModel->getShutdownTimeList(),
                                    m_shutDownViewModel->getUserLogoffTime(), m_context);
        connect(m_eventListenerFilter, &EventListenerFilter::requestUserLogoff, this,
                [this] { submit("autologoff"); });
        connect(m_eventListenerFilter, &EventListenerFilter::requestShutdown, this,
                &ScreenController::doShutdown);
    }

    // The edit screen has no routes of its own beyond back and home. The user list fills it and
    // moves on with "next".
    m_editUserViewModel = new EditUserViewModel(this);
    routeBackHome(m_editUserViewModel);

    m_reviewUserViewModel = new ReviewUserViewModel(this);
    auto* users = m_reviewUserViewModel;
    routeBackHome(users);
    // The password is handed on, never written anywhere.
    connect(users, &ReviewUserViewModel::openEditUser, users,
            [this](QString userId, QString userRole, QString userPass, bool editMode) {
                m_editUserViewModel->setUserId(userId);
                m_editUserViewModel->setRole(userRole);
                m_editUserViewModel->setPwd(userPass);
                m_editUserViewModel->setEditMode(editMode);
                submit("next");
            }, Qt::DirectConnection);
    screenState("reviewUser", users, true);
    screenState("editUser", m_editUserViewModel, true);

    m_manageDataViewModel = new ManageDataViewModel(this);
    auto* data = m_manageDataViewModel;
    route(data, &ManageDataViewModel::openDeleteMethod, "openDeleteMethod");
    route(data, &ManageDataViewModel::openDeleteResult, "openDeleteResult");
    route(data, &ManageDataViewModel::openDeleteEventlog, "openDeleteEventlog");
    // The review screen is switched to unsent results before its state is entered.
    connect(data, &ManageDataViewModel::openUnsentResults, data, [this] {
        m_reviewResultViewModel->setUnsentResult(true);
        submit("openUnsentResults");
    }, Qt::DirectConnection);
    connect(data, &ManageDataViewModel::openRawdataExport, data, [this](int exportType) {
        m_connectstatusViewModel->setExportType(exportType);
        submit("openRawdataExport");
    }, Qt::DirectConnection);
    routeBackHome(data);
    screenState("manageData", data, false);
    // These manage-data sub-states reuse existing view models. Each state entry runs that view
    // model's init again over the same context.
    screenState("deleteMethods", m_updatetestViewModel, false);
    screenState("deleteResults", m_reviewResultViewModel, false);
    screenState("unsentResults", m_reviewResultViewModel, false);
    screenState("deleteEventlog", m_eventlogViewModel, false);

    // This is created last but used by init's overlay handlers and by connectNotificationAnswers,
    // which both run only after this method returns.
    m_notificationViewModel = new NotificationViewModel(this);
    route(m_notificationViewModel, &NotificationViewModel::close, "close");
}

void ScreenController::connectBackEnd()
{
    // Each back-end source is optional. A missing context, services, business logic or handler
    // just skips those connections.
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    if (services) {
        connect(services, &ServiceCollectionBase::showSystemNotification, this,
                &ScreenController::receivedSystemNotification);
        connect(services, &ServiceCollectionBase::snapShot, this, &ScreenController::snapShot);
    }
    BusinessLogicCollectionBase* logic = m_context ? m_context->businessLogic() : nullptr;
    ServiceCollectionBase* logicServices = logic ? logic->services() : nullptr;
    if (logicServices && logicServices->notificationHandler()) {
        connect(logicServices->notificationHandler(), &NotificationHandler::showNotification, this,
                &ScreenController::receivedNotificationComplete);
    }
    // The initialize screen and the business-logic handler deliver a whole Notification in a
    // QVariant, and receivedNotificationComplete unpacks it.
    connect(m_initializeViewModel, &InitializeViewModel::showNotificationComplete, this,
            &ScreenController::receivedNotificationComplete);
    showNotificationsOf(m_initializeViewModel, m_adminareaViewModel, m_cassetteInsertViewModel,
                        m_patientIdViewModel, m_testViewModel, m_loginViewModel, m_editUserViewModel,
                        m_eventlogViewModel, m_dateTimeViewModel, m_detailResultViewModel,
                        m_readBarcodeViewModel, m_selectTestViewModel, m_reviewResultViewModel,
                        m_updatetestViewModel, m_securityViewModel, m_networkViewModel, m_connectViewModel,
                        m_messageViewModel, m_systemViewModel, m_connectstatusViewModel,
                        m_updatesoftwareViewModel, m_languageViewModel, m_brightnessViewModel,
                        m_orderModeViewModel, m_reviewUserViewModel, m_shutDownViewModel);
}

void ScreenController::connectNotificationAnswers()
{
    NotificationViewModel* answers = m_notificationViewModel;
    // One confirm is forwarded as the back signal of three view models, so each of their back
    // handlers runs.
    connect(answers, &NotificationViewModel::confirm, m_cassetteInsertViewModel, &CassetteInsertViewModel::back);
    connect(answers, &NotificationViewModel::confirm, m_patientIdViewModel, &PatientIdViewModel::back);
    connect(answers, &NotificationViewModel::confirm, m_testViewModel, &TestViewModel::back);
    // The update starts once the question has gone: a refusal raised while it
    // is still shown would be dropped, and its texts wiped as it closes.
    connect(answers, &NotificationViewModel::yesConfirm, this, [this] { m_updateAnswered = true; });
    // A refusal sends the update screen back through its routed back signal.
    connect(answers, &NotificationViewModel::noConfirm, m_updatesoftwareViewModel, &UpdateSoftwareViewModel::back);
    connect(answers, &NotificationViewModel::shutDownConfirm, this, &ScreenController::doShutdown);
    connect(answers, &NotificationViewModel::resetConfirm, m_adminareaViewModel, &AdminAreaViewModel::startReset);
    connect(answers, &NotificationViewModel::cleanModeConfirm, m_systemViewModel, &SystemViewModel::startCleanMode);
}

// The signal fires only on a real change, so repeated entries or exits do not notify QML twice.
void ScreenController::setCurrentStateInitialized(bool currentStateInitialized)
{
    if (m_currentStateInitialized == currentStateInitialized)
        return;
    m_currentStateInitialized = currentStateInitialized;
    emit currentStateInitializedChanged(m_currentStateInitialized);
}

void ScreenController::receivedNotification(Global::NotificationType type, int id, QString header,
                                            QString description, QString information)
{
    qDebug().noquote() << __FILE__ << __LINE__ << "receivedNotification"
                       << QStringLiteral("showing %1 notification").arg(typeName(type));
    m_notificationViewModel->setType(type);
    m_notificationViewModel->setId(id);
    m_notificationViewModel->setHeader(header);
    m_notificationViewModel->setDescription(description);
    m_notificationViewModel->setInformation(information);
    // The view model's fields are set first, so the overlay state entered next shows them. When
    // the type has no chart event, the fields change but no overlay opens.
    const QString event = NotificationViewModel::chartEvent(type);
    if (!event.isEmpty())
        m_stateMachine->submitEvent(event);
}

void ScreenController::receivedSystemNotification(Global::NotificationType type, int id,
                                                  QString modulid, int modulerrorcode,
                                                  QString description)
{
    qDebug().noquote() << QStringLiteral("showing %1 notification").arg(typeName(type));
    m_notificationViewModel->setType(type);
    m_notificationViewModel->setId(id);
    // The header is built from the module id and error code. For example, module "M" with code 12
    // gives "M : 12".
    m_notificationViewModel->setHeader(modulid + QStringLiteral(" : ") + QString::number(modulerrorcode));
    m_notificationViewModel->setDescription(description);
    const QString event = NotificationViewModel::chartEvent(type);
    if (!event.isEmpty())
        m_stateMachine->submitEvent(event);
}

void ScreenController::receivedNotificationComplete(QVariant notification)
{
    // This fallback is used when the variant holds no Notification: an attention notice numbered 0
    // with empty texts.
    Notification shown(Global::ATTENTION, 0, QString(), QString());
    if (notification.canConvert<Notification>() && notification.convert(qMetaTypeId<Notification>()))
        shown = notification.value<Notification>();
    receivedNotification(shown.type(), shown.number(), shown.header(), shown.text(),
                         shown.information());
}

void ScreenController::snapShot(QString fileName)
{
    QWindow* window = programWindow();
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!window || !screen) {
        raiseNotification(kScreenshotFailed);
        return;
    }
    // The pixmap is taken from the window's own screen, and writing it to fileName is left to the
    // connect-status view model.
    QPixmap image = screen->grabWindow(window->winId());
    m_connectstatusViewModel->saveScreenShot(image, fileName);
}

// This is reached from the services' quit request, which programMain connects here. Quitting waits
// for the user's answer to the question.
void ScreenController::shutDownRequest()
{
    raiseNotification(kSwitchOffQuestion);
}

void ScreenController::raiseNotification(int number)
{
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    NotificationHandler* handler = services ? services->notificationHandler() : nullptr;
    // Without a handler or a table nothing is shown or logged.
    if (!handler || !handler->notificationTable())
        return;
    // getMsg fills type, header and text for the number. INFOTYPE stays if it does not set a type.
    Global::NotificationType type = Global::INFOTYPE;
    QString header;
    QString text;
    handler->notificationTable()->getMsg(type, number, header, text);
    Notification notification;
    handler->setNotification(notification, type, number, header, text);
    // The notification is logged through the handler and then shown directly, without going back
    // through the handler's showNotification signal.
    emit handler->logNotification(QVariant::fromValue(notification));
    receivedNotification(notification.type(), notification.number(), notification.header(),
                         notification.text(), notification.information());
}
