// The standalone program's application factory: JUCE's Standalone entry point
// (main) asks it for the application object. Built into the Standalone target
// only, never into the shared code or the plug-in.

#include "standalone/StandaloneFilterApp.h"

JUCE_CREATE_APPLICATION_DEFINE (QorStandalone::StandaloneFilterApp)
