/*
 * Converts between parameter sets and their LxParamsObject faces. A set gets at most one face
 * among owner's children, found by the address of the set it wraps, and ParamsOf goes back from a
 * face to its set.
 */
#include "faceutils.h"

#include <lxlib/lxerror.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/lxparamsobject.h>

namespace FaceUtils {

QObject *ParamsFace(QObject *owner, ILxParams *params)
{
    if (!params)
        return nullptr;
    // The search is linear over owner's children, so owner must not be null.
    for (QObject *child : owner->children()) {
        auto face = qobject_cast<LxParamsObject *>(child);
        if (face && &face->params() == params)
            return face;
    }
    return new LxParamsObject(*params, owner);
}

ILxParams *ParamsOf(QObject *face)
{
    if (!face)
        return nullptr;
    // qobject_cast yields null for any other class, and that case becomes an LxError naming the
    // class.
    auto params = qobject_cast<LxParamsObject *>(face);
    if (!params)
        throw LxError(QStringLiteral("%1 is not a parameter set")
                              .arg(QString::fromLatin1(face->metaObject()->className())));
    return &params->params();
}

} // namespace FaceUtils
