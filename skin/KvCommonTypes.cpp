/*
 * Registers the platform's pointing-hand cursor under the hand cursor number at start-up.
 */
#include "KvCommonTypes.h"

void KvCommonTypesInitialization() { SetScreenCursor(crKvHand, Qt::PointingHandCursor); }
