// The fake web service as a program: serves a synthetic show, or a show folder given with --show, on
// 127.0.0.1 until it is stopped, and prints the address to put under "Network/webApiBaseUrl".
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
  parser.addOptions({portOption, prefixOption, fileBaseOption, exportOption, showOption, songsOption, songSizeOption,
                     exitOption, customerOption, idOption});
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
    ridu::fake::FakeWebService service(std::move(show), options);
    service.Start();
    const ridu::fake::ShowFixture served = service.Show();
    std::printf("Serving the show \"%s\" of \"%s\", identifier \"%s\" (%zu files).\nNetwork/webApiBaseUrl=%s\n",
                served.showName.c_str(), served.customerName.c_str(), served.licenseId.c_str(), served.files.size(),
                service.BaseUrl().c_str());
    std::fflush(stdout);
    return QCoreApplication::exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fake_web_service: %s\n", e.what());
    return 1;
  }
}
