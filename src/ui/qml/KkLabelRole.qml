import QtQuick

// The accessible face of the Label it is placed in. Qt 6.4's Label turns its own accessible
// role into plain text and its name into its text, so the Label is marked ignored and this
// item over it carries the role, name and description.
Item {
    property int role: Accessible.Heading
    property string name: parent ? parent.text : ""
    property string description

    anchors.fill: parent
    Accessible.role: role
    Accessible.name: name
    Accessible.description: description
}
