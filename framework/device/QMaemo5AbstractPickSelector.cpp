/*
 * Supplies the abstract selector's constructor, which just passes the parent on.
 */
#include "framework/device/QMaemo5AbstractPickSelector.h"

QMaemo5AbstractPickSelector::QMaemo5AbstractPickSelector(QObject* parent) : QObject(parent) {}
