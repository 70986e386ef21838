// The fake web service as a program: serves a synthetic show, or a show folder given with --show, on
// 127.0.0.1 until it is stopped, and prints the address to put under "Network/webApiBaseUrl" (or writes it
// into a settings file with --settings). With --logs-only the show's changelogs are its only content: the
// file list is empty, and the "*.logdata" files of the folder are the server's logs at the versions their
// names carry. Shared logs are deciphered with the --show folder's keys, so they download back unchanged.
#include "fake_web_service/fake_web_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("fake_web_service");

  QCommandLineParser parser;
  parser.setApplicationDescription("A fake of the show web service on 127.0.0.1, for trying downloads by hand.");
  parser.addHelpOption();
  const QCommandLineOption portOption("port", "Port to listen on (0: any free port).", "port", "0");
  const QCommandLineOption prefixOption("prefix", "Base path of every action.", "path", "/v1");
  const QCommandLineOption fileBaseOption("file-base", "Base address of the file links (e.g. a static server).", "url");
  const QCommandLineOption exportOption("export", "Write every file's server form to this folder.", "folder");
  const QCommandLineOption showOption("show", "Serve this show folder instead of a synthetic show.", "folder");
  const QCommandLineOption songsOption("songs", "Songs of the synthetic show.", "count", "3");
  const QCommandLineOption songSizeOption("song-size", "Bytes of each synthetic song.", "bytes", "40000");
  const QCommandLineOption exitOption("export-only", "Exit after --export.");
  const QCommandLineOption customerOption("customer", "Customer name of the --show show (instead of its record's).",
                                          "name");
  const QCommandLineOption idOption("id", "Identifier of the --show show (instead of its record's).", "id");
  const QCommandLineOption logsOnlyOption(
      "logs-only", "Serve the show's changelogs only: an empty file list, the \"*.logdata\" files as the server's logs.");
  const QCommandLineOption settingsOption(
      "settings", "Write the service's address as Network/webApiBaseUrl into this INI file (other keys stay).", "file");
  parser.addOptions({portOption, prefixOption, fileBaseOption, exportOption, showOption, songsOption, songSizeOption,
                     exitOption, customerOption, idOption, logsOnlyOption, settingsOption});
  parser.process(app);

  try {
    ridu::fake::ShowFixture show;
    if (parser.isSet(showOption)) {
      ridu::fake::ShowIdentity identity;
      identity.customerName = parser.value(customerOption).toStdString();
      identity.licenseId = parser.value(idOption).toStdString();
      show = ridu::fake::LoadShowFolder(parser.value(showOption).toStdString(), {}, identity);
    } else {
      ridu::fake::SyntheticShowOptions synthetic;
      synthetic.songs = parser.value(songsOption).toInt();
      synthetic.songSize = parser.value(songSizeOption).toULongLong();
      show = ridu::fake::MakeSyntheticShow(synthetic);
    }
    if (parser.isSet(exportOption)) {
      ridu::fake::ExportServerForms(show, parser.value(exportOption).toStdString());
      if (parser.isSet(exitOption)) return 0;
    }
    ridu::fake::FakeWebServiceOptions options;
    options.port = static_cast<uint16_t>(parser.value(portOption).toUInt());
    options.prefix = parser.value(prefixOption).toStdString();
    options.fileBaseUrl = parser.value(fileBaseOption).toStdString();
    options.logsOnly = parser.isSet(logsOnlyOption);
    ridu::fake::FakeWebService service(std::move(show), options);
    service.Start();
    if (parser.isSet(settingsOption)) {
      ridu::fake::WriteWebApiBaseUrlSetting(parser.value(settingsOption).toStdString(), service.BaseUrl());
    }
    const ridu::fake::ShowFixture served = service.Show();
    std::printf("Serving the show \"%s\" of \"%s\", identifier \"%s\" (%zu files, %zu logs).\n"
                "Network/webApiBaseUrl=%s\n",
                served.showName.c_str(), served.customerName.c_str(), served.licenseId.c_str(), served.files.size(),
                service.Logs().size(), service.BaseUrl().c_str());
    std::fflush(stdout);
    return QCoreApplication::exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fake_web_service: %s\n", e.what());
    return 1;
  }
}
