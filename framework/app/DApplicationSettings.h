// The one object through which the programs read and write their persistent settings: the
// recent-documents ring, the folder of the last open dialog, view settings of the program, and the
// suite's format for new documents.
//
// Nothing is cached: every operation opens the settings store for its duration, so every read
// sees the last write. The program scope is the application's default QSettings (organisation
// "Bramvel", the program's name); the suite scope is "Bramvel"/"Officina".
//
// The recent documents are a RecentDocumentRing kept in the program scope: the array
// RecentDocuments (key FilePath per slot), RecentDocsMaxCount, RecentDocsCount and RecentDocsHeadIndex.
#pragma once

#include <QObject>
#include <QString>

class DApplicationSettings : public QObject {
  Q_OBJECT

 public:
  static DApplicationSettings* instance();
  static void destroyInstance();

  // Organisation "Bramvel", the maker's domain and applicationName: fixes the program scope.
  static void setApplicationNames(const QString& applicationName);

  bool contains(const QString& key) const;
  // The program-scope integer under key; 0 when missing or not a number.
  int value(const QString& key) const;
  void setValue(const QString& key, int value);
  int commonInt(const QString& key) const;
  void setCommonInt(const QString& key, int value);

  QString currentDirectory() const;
  void setCurrentDirectory(const QString& folder);

  int recentDocsMaxCount() const;
  void setRecentDocsMaxCount(int count);
  int recentDocsCount() const;
  void setRecentDocsCount(int count);
  int recentDocsHeadIndex() const;
  void setRecentDocsHeadIndex(int index);
  int previousIndex(int slot) const;
  // The slot of entry n (0 the newest).
  int recentDocumentArrayIndex(unsigned int n) const;
  // The path of entry n; "" when n ≥ C.
  QString recentDocument(unsigned int n) const;
  // The first entry whose path equals path exactly; C when none does.
  int indexOfRecentDocument(const QString& path) const;
  // Removes entry n, moving the older entries one slot toward the head; false (and nothing
  // changes) unless 0 ≤ n < C. Emits nothing.
  bool removeRecentDocument(int n);
  // Makes path the newest entry, without a duplicate, dropping the oldest when the ring is full.
  void addRecentDocument(const QString& path);
  void clearRecentDocuments();

 signals:
  void recentDocumentsChangedSignal();

 private:
  DApplicationSettings() = default;
};
