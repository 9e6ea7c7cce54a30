/*
 * Reads an upload row's archived UploadRecord back into a dictionary, and reports through the
 * optional error string why it could not.
 */
#include "core/history/Upload.h"

#include "platform/plist/KeyedArchive.h"

std::optional<QVariantMap> Upload::record(QString *error) const
{
    const std::optional<QVariant> root = KeyedArchive::unarchive(payload, error);
    if (!root)
        return std::nullopt;
    if (root->typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("the archive holds no dictionary");
        return std::nullopt;
    }
    return root->toMap();
}
