/*
 * Stores the delegate untracked, and the parent view as a pointer that clears itself.
 */
#include "QSSynthesizer.h"

#include "kit/View.h"

QSSynthesizer::QSSynthesizer(QSSynthesizerDelegate* delegate, View* parentView)
    : m_delegate(delegate)
    , m_parentView(parentView)
{
}
