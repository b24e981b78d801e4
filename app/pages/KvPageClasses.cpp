/*
 * Registers each page class with KvCurFuncLibs under its class name, so a page can be created from
 * that name. Each entry pairs a creator taking the owner with an optional second function that is
 * given the created page.
 */
#include "KvPageClasses.h"

#include "FrameFeedBack.h"
#include "FrameGd.h"
#include "FrameGdQuery.h"
#include "FrameRenM.h"
#include "KvCurFuncLibsForms.h"
#include "KvSjInfo.h"

void RegisterPageClasses()
{
    // One KvCurFuncLibs::RegisterFrameClass call per built page.
    KvCurFuncLibs::RegisterFrameClass("TFrameRenMai", {[](TComponent* owner) { return new TFrameRenMai(owner); }, {}});
    KvCurFuncLibs::RegisterFrameClass("TFramGD", {[](TComponent* owner) { return new TFramGD(owner); }, {}});
    KvCurFuncLibs::RegisterFrameClass("TFramFeedBack",
                                      {[](TComponent* owner) { return new TFramFeedBack(owner); }, {}});
    KvCurFuncLibs::RegisterFrameClass("TFrameSjInfo", {[](TComponent* owner) { return new TFrameSjInfo(owner); }, {}});
    // The query page's second function switches the page to feedback mode.
    KvCurFuncLibs::RegisterFrameClass("TFramGdQuery",
                                      {[](TComponent* owner) { return new TFramGdQuery(owner); },
                                       [](TKvFrame* page) { static_cast<TFramGdQuery*>(page)->SetFeedbackMode(); }});
}
