#pragma once

#include <QMetaType>
#include <QUuid>

// The class of the order template engine and its outgoing events interface.
// {192AC453-EE9D-4AFE-9D27-EA0025AD6A3C}
inline constexpr QUuid CLSID_RoZivoza{
        0x192AC453, 0xEE9D, 0x4AFE, 0x9D, 0x27, 0xEA, 0x00, 0x25, 0xAD, 0x6A, 0x3C};
// {311E5C77-E04E-49F8-9114-3C6F13C2EC99}
inline constexpr QUuid IID_IRoZivozaEvents{
        0x311E5C77, 0xE04E, 0x49F8, 0x91, 0x14, 0x3C, 0x6F, 0x13, 0xC2, 0xEC, 0x99};

// The events, with their arguments in order:
//   OnProgress(Position: Integer; Max: Integer; var Cancel: WordBool), Cancel as a
//     RzCancelFlag the handler may set;
//   OnBeginTemplate(ParamCount: Integer), before the dialog;
//   OnEndTemplate(Completed: Integer), 1 when the section was made, else 0;
//   OnMessage(Kind: string; Text: string), "Warning" or "Info";
//   OnStage(Stage: Integer), 1 dialog, 2 queries, 3 text.
enum class IRoZivozaEventsDispid {
    OnProgress = 201,
    OnBeginTemplate = 202,
    OnEndTemplate = 203,
    OnMessage = 204,
    OnStage = 205,
};

// The by-reference cancel argument of OnProgress.
struct RzCancelFlag
{
    bool *cancel = nullptr;
};
Q_DECLARE_METATYPE(RzCancelFlag)
