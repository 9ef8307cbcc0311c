// Starting a helper program of the desktop (the mail composer, say) that outlives this one: it is
// found on PATH and started with an argument list, never through a shell, in a process of its own
// that this program does not wait for once the helper has got going.
#pragma once

#include <QByteArrayList>
#include <QString>

// Starts program with arguments (their bytes as they stand) and waits up to waitMs for it to end. True when it ended with
// status 0 within that time, or still runs at its end (a composer staying open); false when it
// cannot be found or started, or ended otherwise (a non-zero status, a signal).
bool startDetachedProgram(const QString& program, const QByteArrayList& arguments, int waitMs);
