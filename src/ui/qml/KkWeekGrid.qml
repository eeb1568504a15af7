import QtQuick

// Seven columns of equal width that share the grid's width (give the grid a width); the
// children fill the cells row by row, from Monday to Sunday. A row is as high as its
// highest child.
Grid {
    id: root

    readonly property real cellWidth: Math.max(0, (width - (columns - 1) * columnSpacing) / columns)

    columns: 7
    columnSpacing: 0
    rowSpacing: 0

    onChildrenChanged: {
        for (let i = 0; i < children.length; ++i)
            children[i].width = Qt.binding(() => root.cellWidth)
    }
}
