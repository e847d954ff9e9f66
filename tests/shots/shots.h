#pragma once

#include <QString>

namespace shots {

// The folder the pictures are written into (velmora-shots --out DIR).
const QString& folder();

} // namespace shots
