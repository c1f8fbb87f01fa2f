// What the host offers beyond the original interface, as it announces it through the function
// it exports under kHostFeaturesName (HOST_* bits). A host without that function offers nothing
// more.
#pragma once

namespace Pellix {

// Looks the announcement up in the running program; called when the module is initialised.
void connectHostFeatures();

// Whether the host allocates and hands over frames of 9 to 16 bits per sample.
bool hostTakesDeepSamples();

}  // namespace Pellix
