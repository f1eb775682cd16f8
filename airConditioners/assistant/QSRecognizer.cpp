/*
 * Holds the delegate as a plain pointer and tracks the parent view, which reads as null once
 * destroyed.
 */
#include "QSRecognizer.h"

#include "kit/View.h"

QSRecognizer::QSRecognizer(QSRecognizerDelegate* delegate, View* parentView)
    : m_delegate(delegate)
    , m_parentView(parentView)
{
}
