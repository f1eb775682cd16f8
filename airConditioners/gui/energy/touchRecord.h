#pragma once

#include <QPointF>

// One finger on the energy curve: which touch it is, where it was last reported (in the
// curve's coordinates, unclamped), its phase then and the marker it holds (1 or 2).
struct touchRecord {
    int m_id = 0;
    QPointF m_point;
    int m_phase = 0;
    int ShowView = 0;
};
