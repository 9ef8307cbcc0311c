#include "framework/app/ProgramStartup.h"

#include <glib.h>

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>

#include <memory>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/DWindowHandler.h"
#include "framework/app/TextDomain.h"
#include "framework/device/OssoStandIn.h"
#include "framework/device/QAbstractKineticScroller.h"
#include "framework/device/libosso.h"

namespace {

const char* const kPlatformVersion = "1.0.0";

// Runs the loop with everything up; returns with the handler, application and translator gone.
void runWindows(int& argc, char** argv, const ProgramDescription& program, IWindowFactory& factory,
                osso_context_t* osso) {
  auto translator = std::make_unique<QTranslator>();
  auto application = std::make_unique<QApplication>(argc, argv);
  translator->load("qt_" + QLocale::system().name(), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
  application->installTranslator(translator.get());
  QAbstractKineticScroller::attachToEveryScrollArea();

  auto handler = std::make_unique<DWindowHandler>(&factory);
  handler->setOssoContext(osso);
  DApplicationSettings::instance();
  DApplicationSettings::setApplicationNames(QString::fromUtf8(program.name));

  if (osso_mime_set_cb(osso, ossoMimeOpenCallback, handler.get()) == OSSO_OK) {
    // Qt has taken its own options out of argv: what is left first names a document.
    if (argc > 1) {
      ossoStandInQueueMimeOpen(osso, {ossoStandInUriFromArgument(QByteArray(argv[1]))});
    }
    handler->ShowHomeWindow();
    QApplication::exec();
  }
  if (program.unregisterMimeFirst) {
    osso_mime_unset_cb(osso);
  }
  handler.reset();
  qDebug() << "runProgram: window handler destroyed";
  application.reset();
  qDebug() << "runProgram: application destroyed";
  translator.reset();
  qDebug() << "runProgram: translator destroyed";
}

}  // namespace

int runProgram(int& argc, char** argv, const ProgramDescription& program, IWindowFactory& factory) {
  setUpTextDomain(program.name);
  osso_context_t* osso = osso_initialize(program.serviceName, kPlatformVersion, 1, nullptr);
  if (osso == nullptr) {
    return 0;
  }
  runWindows(argc, argv, program, factory, osso);
  if (!program.unregisterMimeFirst) {
    osso_mime_unset_cb(osso);
  }
  osso_deinitialize(osso);
  DApplicationSettings::destroyInstance();
  qDebug() << "runProgram: settings destroyed";
  return 0;
}

void ossoMimeOpenCallback(void* data, int argc, char** argv) {
  if (argc == 0 || data == nullptr || argv == nullptr || argv[0] == nullptr) {
    return;
  }
  // The URI's percent escapes give the file name's bytes; QFile::decodeName reads them in the
  // file system's encoding, so a name outside ASCII arrives intact.
  gchar* name = g_filename_from_uri(argv[0], nullptr, nullptr);
  QString filename = name != nullptr ? QFile::decodeName(name) : QString("");
  g_free(name);
  static_cast<DWindowHandler*>(data)->ShowDocumentWindow(filename);
}
