/*
 * Connects the QML manager window with the player's destinations. The constructor fills a list
 * model, puts it, the field checks and the settings into window properties, and connects the
 * window's signals to the slots here. Create and edit change only the list model, and only after
 * address and port pass the parsers; OK turns the rows back into records and emits them with the
 * settings. The window can disappear before this object, so slots that touch it or its children
 * look it up or test the guarded pointers first.
 */
#include "osc/osc_manager_controller.h"

#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "osc/network_list_model.h"
#include "osc/osc_address.h"
#include "osc/osc_field_checks.h"
#include "osc/qlab_file_writer.h"
#include "ridu_player_core/interface.h"
#include "utilo/atomic_file.h"

namespace ridu::qt {

namespace {

const char* const kOscManagerUrl = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/OscManager.qml";
const char* const kExportFailedTitle = "QLab Export Failed";

}  // namespace

OscManagerController::OscManagerController(QQmlApplicationEngine* engine, ridu::osc::OscSettings settings,
                                           std::shared_ptr<Interface> player, QObject* parent)
    : QmlController(engine, QUrl(kOscManagerUrl), parent, true, {}), player_(std::move(player)) {
  QObject* window = GetQmlObject();
  // With no window the controller itself becomes the parent, so both objects always have an owner
  // that deletes them.
  QObject* owner = window != nullptr ? window : static_cast<QObject*>(this);
  // Without a player the model starts from an empty vector, so it exists in either case.
  networks_ = new ridu::NetworkListModel(player_ ? player_->GetNetworks() : CL::NetworkPathVectorT{});
  networks_->setParent(owner);
  fieldChecks_ = new OscFieldChecks(owner);
  if (window == nullptr) return;

  window->setProperty("oscListenPortString", QString::number(settings.oscListenPort));
  window->setProperty("oscEnabled", settings.oscEnabled);
  window->setProperty("networkModel", QVariant::fromValue<QObject*>(networks_.data()));
  window->setProperty("fieldChecks", QVariant::fromValue<QObject*>(fieldChecks_.data()));
  // The signals are declared in QML, so there are no C++ member pointers to connect to. The
  // signatures are matched as text at run time: a changed parameter list on either side still
  // compiles, but the connection fails with only a Qt warning.
  connect(window, SIGNAL(okay()), this, SLOT(onOkayClicked_()));
  connect(window, SIGNAL(exportQLab(QString)), this, SLOT(exportQLab_(QString)));
  connect(window, SIGNAL(createNetwork(QString, int, QString, QString)), this,
          SLOT(onCreateNetwork_(QString, int, QString, QString)));
  connect(window, SIGNAL(editNetwork(int, QString, int, QString, QString, QString)), this,
          SLOT(onEditNetwork_(int, QString, int, QString, QString, QString)));
}

OscManagerController::~OscManagerController() {
  // Without a window the two children are this object's and go with it; with one they go with the window.
  if (QObject* window = GetQmlObject()) window->disconnect(this);
  player_.reset();
}

void OscManagerController::onOkayClicked_() {
  QObject* window = GetQmlObject();
  // The QPointer turns null when the window deletes the model, so this test also covers a list
  // that went before the controller.
  if (window == nullptr || networks_.isNull()) return;
  const ridu::osc::PortResult port = ridu::osc::ParsePort(window->property("oscListenPortString").toString());
  if (!port.port) {
    SetErrorText_(port.error);
    return;
  }
  // Clears the message of an earlier refused attempt, which would otherwise stay on show.
  SetErrorText_({});
  const ridu::osc::OscSettings settings(window->property("oscEnabled").toBool(), *port.port);

  CL::NetworkPathVectorT records;
  const int rows = networks_->rowCount();
  records.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    CL::NetworkPath record;
    record.SetName(networks_->dataStr(row, "name").toString().toStdString());
    record.SetNetworkId(networks_->dataStr(row, "networkId").toString().toStdString());
    record.SetIpAddress(networks_->dataStr(row, "ipAddress").toString().toStdString());
    // Rows hold ports the player or the checks accepted: 0 to 65535.
    record.SetPort(static_cast<uint16_t>(networks_->dataStr(row, "port").toInt()));
    record.SetTransport(networks_->dataStr(row, "mode").toString() == QLatin1String("tcp")
                            ? CL::NetworkPath::kTransportTcp
                            : CL::NetworkPath::kTransportUdp);
    records.push_back(std::move(record));
  }
  emit oscSettingsUpdated(settings, records);
  // The window goes with its parent, which may be gone by now: it is looked up again.
  if (GetQmlObject() != nullptr) SetVisible(false);
}

void OscManagerController::exportQLab_(QString folder) {
  // Everything that can throw stays inside this block, since Qt does not support exceptions that
  // leave a slot through the signal that called it.
  try {
    ridu::QLabFileWriter writer(player_);
    const QString path = QUrl(folder + "/" + QString::fromStdString(writer.GetFileName())).toLocalFile();
    if (path.isEmpty()) {
      throw std::runtime_error("The folder \"" + folder.toStdString() + "\" is not a folder on this computer.");
    }
    std::ostringstream document;
    writer.Write(document);
    utilo::WriteFileAtomically(path.toStdString(), document.str());
  } catch (const std::exception& e) {
    std::cerr << "Error exporting qlab: " << e.what() << '\n';
    ReportError_(e.what(), kExportFailedTitle);
  }
}

void OscManagerController::onCreateNetwork_(QString ip, int port, QString mode, QString name) {
  if (networks_.isNull()) return;
  const QString problem = DestinationProblem_(ip, port);
  if (!problem.isEmpty()) {
    SetErrorText_(problem);
    return;
  }
  SetErrorText_({});
  auto item = std::make_shared<ridu::NetworkItem>();
  // Stored trimmed, so blanks typed around the address do not reach the records built on OK.
  item->ipAddress = ip.trimmed();
  item->port = port;
  item->mode = mode;
  item->name = name;
  item->networkId = networks_->NextNetworkId();
  networks_->AddNetwork(std::move(item));
}

void OscManagerController::onEditNetwork_(int index, QString ip, int port, QString mode, QString name,
                                          QString networkId) {
  // The index comes from QML and the list may have changed or gone since, so it is checked against
  // the current row count.
  if (networks_.isNull() || index < 0 || index >= networks_->rowCount()) return;
  const QString problem = DestinationProblem_(ip, port);
  if (!problem.isEmpty()) {
    SetErrorText_(problem);
    return;
  }
  SetErrorText_({});
  const QModelIndex row = networks_->index(index);
  // Both fields have passed by now, so a refused edit never leaves a row half changed. The id is
  // the one handed in by the window, not a fresh one as for a new row. RefreshRow comes last, when
  // all five values are in place.
  networks_->setData(row, ip.trimmed(), ridu::NetworkListModel::IpAddressRole);
  networks_->setData(row, port, ridu::NetworkListModel::PortRole);
  networks_->setData(row, mode, ridu::NetworkListModel::ModeRole);
  networks_->setData(row, name, ridu::NetworkListModel::NameRole);
  networks_->setData(row, networkId, ridu::NetworkListModel::NetworkIdRole);
  networks_->RefreshRow(index);
}

QString OscManagerController::DestinationProblem_(const QString& ip, int port) {
  const ridu::osc::AddressResult address = ridu::osc::ParseDestinationAddress(ip);
  if (!address.address) return address.error;
  // The number goes back to text so that ParsePort alone decides the range: 70000 is checked as
  // "70000" and refused with the same message as typed text.
  return ridu::osc::ParsePort(QString::number(port)).error;
}

void OscManagerController::SetErrorText_(const QString& text) {
  if (QObject* window = GetQmlObject()) window->setProperty("errorText", text);
}

}  // namespace ridu::qt
