/*
 * Gives the program its persistent settings and its list of recent documents, both kept in
 * QSettings. Plain values go straight to the store, while list operations pass through a ring that
 * reaches the same store by way of an adapter. Settings live in two scopes, the running program's
 * and one shared under the suite's name. setApplicationNames has to run before the program scope
 * is used, because each default-constructed QSettings takes its location from those names.
 */
#include "framework/app/DApplicationSettings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QtDebug>

#include "framework/app/RecentDocumentRing.h"

namespace {

DApplicationSettings* singleton = nullptr;

const char* const kOrganisation = "Bramvel";
const char* const kOrganisationDomain = "bramvel.com";
const char* const kSuite = "Officina";
const char* const kDocuments = "RecentDocuments";
const char* const kFilePath = "FilePath";

// Keeps two cases apart: a missing value gives the fallback, while a stored value that is no
// number gives 0 even if the fallback differs.
int integerOf(const QVariant& stored, int fallback) {
  if (!stored.isValid()) {
    return fallback;
  }
  bool ok = false;
  int number = stored.toInt(&ok);
  return ok ? number : 0;
}

// The ring in the program scope; each access opens the store for its own duration.
class ProgramScopeStore : public RecentDocumentStore {
 public:
  int integer(const char* key, int fallback) const override { return integerOf(QSettings().value(key), fallback); }

  void setInteger(const char* key, int value) override {
    QSettings().setValue(key, static_cast<unsigned int>(value));
  }

  QString slotPath(int slot) const override {
    QSettings settings;
    // The size returned here is ignored; the slot alone selects the entry, and an absent one reads
    // as an empty path.
    settings.beginReadArray(kDocuments);
    settings.setArrayIndex(slot);
    QString path = settings.value(kFilePath).toString();
    settings.endArray();
    return path;
  }

  void setSlotPath(int slot, const QString& path) override {
    QSettings settings;
    // Without an explicit size, QSettings derives one from the indexes written in this session, so
    // the stored array size is no count of documents.
    settings.beginWriteArray(kDocuments);
    settings.setArrayIndex(slot);
    settings.setValue(kFilePath, path);
    settings.endArray();
  }

  void removeSlotPaths(int count) override {
    QSettings settings;
    settings.beginWriteArray(kDocuments);
    for (int slot = 0; slot < count; ++slot) {
      settings.setArrayIndex(slot);
      // Removes the path under each slot from 0 to count - 1; a count of 0 removes none.
      settings.remove(kFilePath);
    }
    settings.endArray();
  }
};

// Must stay above the ring, which is constructed with a reference to it.
ProgramScopeStore programScope;
RecentDocumentRing ring(programScope);

}  // namespace

DApplicationSettings* DApplicationSettings::instance() {
  if (singleton == nullptr) {
    singleton = new DApplicationSettings;
  }
  return singleton;
}

// Stored settings and the ring outlive the instance, and the next instance() call creates a new
// one.
void DApplicationSettings::destroyInstance() {
  delete singleton;
  singleton = nullptr;
}

void DApplicationSettings::setApplicationNames(const QString& applicationName) {
  QCoreApplication::setOrganizationName(kOrganisation);
  QCoreApplication::setOrganizationDomain(kOrganisationDomain);
  QCoreApplication::setApplicationName(applicationName);
}

bool DApplicationSettings::contains(const QString& key) const { return QSettings().contains(key); }

// A missing key and a stored 0 look alike here; contains() tells them apart.
int DApplicationSettings::value(const QString& key) const { return integerOf(QSettings().value(key), 0); }

void DApplicationSettings::setValue(const QString& key, int value) { QSettings().setValue(key, value); }

int DApplicationSettings::commonInt(const QString& key) const {
  // Naming organisation and suite explicitly makes this independent of the application name.
  return integerOf(QSettings(kOrganisation, kSuite).value(key), 0);
}

void DApplicationSettings::setCommonInt(const QString& key, int value) {
  QSettings(kOrganisation, kSuite).setValue(key, value);
}

QString DApplicationSettings::currentDirectory() const { return QSettings().value("CurrentDirectory").toString(); }

void DApplicationSettings::setCurrentDirectory(const QString& folder) {
  QSettings().setValue("CurrentDirectory", folder);
}

int DApplicationSettings::recentDocsMaxCount() const { return ring.maxCount(); }

void DApplicationSettings::setRecentDocsMaxCount(int count) {
  // Goes to the store directly, without the ring and without a change signal, as do the count and
  // head setters.
  programScope.setInteger(RecentDocumentRing::kMaxCountKey, count);
}

int DApplicationSettings::recentDocsCount() const { return ring.count(); }

void DApplicationSettings::setRecentDocsCount(int count) {
  programScope.setInteger(RecentDocumentRing::kCountKey, count);
}

int DApplicationSettings::recentDocsHeadIndex() const { return ring.headIndex(); }

void DApplicationSettings::setRecentDocsHeadIndex(int index) {
  programScope.setInteger(RecentDocumentRing::kHeadKey, index);
}

int DApplicationSettings::previousIndex(int slot) const { return ring.previousIndex(slot); }

int DApplicationSettings::recentDocumentArrayIndex(unsigned int n) const { return ring.arrayIndex(n); }

QString DApplicationSettings::recentDocument(unsigned int n) const { return ring.document(n); }

int DApplicationSettings::indexOfRecentDocument(const QString& path) const { return ring.indexOf(path); }

bool DApplicationSettings::removeRecentDocument(int n) { return ring.remove(n); }

void DApplicationSettings::addRecentDocument(const QString& path) {
  ring.add(path);
  // Emitted after the ring has been updated, so listeners that read the list see the new entry.
  emit recentDocumentsChangedSignal();
  qDebug() << "Added recent document " << path << " to recent document list.";
}

void DApplicationSettings::clearRecentDocuments() {
  ring.clear();
  emit recentDocumentsChangedSignal();
}
