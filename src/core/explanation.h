// Everything a pixel's explanation is shown with, for the program, the
// renderer and the page: the explainer itself (pixelexplainer.h), its words
// (explanationwords.h), the magnified views (explanationviews.h), the
// numbers' forms (numbertext.h) and the explain window's texts
// (explaintexts.h).
#pragma once

#include "core/explaintexts.h"
#include "core/explanationviews.h"
#include "core/explanationwords.h"
#include "core/numbertext.h"
#include "core/pixelexplainer.h"
